// Termination signals: quitting through the event loop, saying which signal
// came from which process.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <csignal>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "common/EventLoop.h"
#include "platform/core/TerminationSignals.h"

namespace {

TEST(TerminationSignals, ASignalFromAnotherProcessQuitsThroughTheLoopNamingItsSender) {
    EXPECT_EQ(fw::TerminationSignalLine("Marquell", SIGHUP, 0), "Marquell: quitting on SIGHUP\n");

    int quits = 0;
    // The handler goes in before the fork, because under its default action SIGTERM would end this
    // process before any callback could run.
    fw::QuitOnTerminationSignals([&] { ++quits; });
    testing::internal::CaptureStderr();
    const pid_t sender = ::fork();
    ASSERT_GE(sender, 0);
    // The child leaves through _exit so that it neither runs exit handlers inherited from the test
    // program nor flushes its copies of the stdio buffers.
    if (sender == 0) {
        ::kill(::getppid(), SIGTERM);
        ::_exit(0);
    }
    // Once the child is reaped its signal has been sent, but the callback may still be pending in
    // the event loop, hence the wait below.
    int status = 0;
    ::waitpid(sender, &status, 0);
    const bool quit = testing_support::WaitFor([&] { return quits > 0; });
    const std::string said = testing::internal::GetCapturedStderr();
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) std::signal(sig, SIG_DFL);

    ASSERT_TRUE(quit) << "the event loop did not run the quit";
    EXPECT_EQ(quits, 1);
    const std::string program = QCoreApplication::applicationName().toStdString();
    EXPECT_EQ(said, fw::TerminationSignalLine(program, SIGTERM, sender));
    EXPECT_NE(said.find("quitting on SIGTERM from process " + std::to_string(sender)), std::string::npos) << said;
}

}  // namespace
