#pragma once
// A login shell on a pseudo-terminal. The master side is read on the main
// thread through the Terminal's one set of watched descriptors (WatchedFd);
// output to the shell is buffered when the pty is full. When the shell's side
// closes (the shell ended), onFinished is called once; the owner deletes the
// object later (never from inside the callback). Deleting a running one hangs the shell up. Output read while
// nothing takes it (onData unset: a shell started before the view that shows
// it) is kept for the handler that TakeOutput sets. Input written before
// the shell has written anything (its prompt) is held until it has, or until
// kFirstOutputPatienceMs after the shell was started, so that typed text
// follows the prompt instead of being echoed ahead of it.
//
// Start makes the pty at once and leaves the shell's process to a thread of
// its own (posix_spawn returns only once the child has called exec, which on a
// busy machine can hold the caller for milliseconds): the pty takes input,
// size changes and a hang-up while the shell is still starting. A shell that
// cannot be started at all ends the session as a shell that ended does.

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "platform/scripting/TerminalScripting.h"
#include "terminal/FdWatch.h"
#include "terminal/LocaleCharset.h"

class QTimer;

namespace terminal {

// Where a shell starts and with what: the folder and the environment
// ("NAME=value" entries) of a program that asked for it (the Terminal
// started again from a shell); an empty folder or none there: the home
// folder, and without an environment, the Terminal's own.
struct ShellPlace {
    std::string folder;
    std::optional<std::vector<std::string>> environment;
    // A command (its name and arguments) run in place of the login shell,
    // as `xterm -e` runs one; none: the shell.
    std::vector<std::string> command;
};

// The user's shell: SHELL of the place's environment (else the Terminal's
// own) when it names an executable file, else the password database's
// entry, else /bin/sh.
std::string UserShell(const ShellPlace& place = {});

class PtyProcess : public QObject {
public:
    explicit PtyProcess(QObject* parent = nullptr);
    ~PtyProcess() override;
    PtyProcess(const PtyProcess&) = delete;
    PtyProcess& operator=(const PtyProcess&) = delete;

    // Starts `shell` as a login shell in the place's folder (else the home
    // folder) with its environment and TERM set to xterm-256color; the
    // process is started in the background (see above). Throws
    // fw::IOException when no pty can be made.
    void Start(const std::string& shell, int rows, int cols, const ShellPlace& place = {});
    // The program Start was given (empty before).
    const std::string& Shell() const { return shell_; }
    // The character set of the locale the shell's environment names, when
    // it is not UTF-8 (null: UTF-8), as Start found it.
    const std::shared_ptr<const LocaleCharset>& Charset() const { return charset_; }
    // The longest time input waits for the shell's first output, from the
    // moment the shell's process exists.
    static constexpr int kFirstOutputPatienceMs = 1000;
    void Write(std::string_view bytes);
    // Tells the shell its new size (TIOCSWINSZ; the kernel sends SIGWINCH).
    void Resize(int rows, int cols, int pixelWidth = 0, int pixelHeight = 0);
    // Ends the session: sends SIGHUP to the terminal's foreground process
    // group (a program the shell runs), closes the master side and sends
    // SIGHUP to the shell; the child is reaped in the background.
    void HangUp();

    bool Running() const { return master_ >= 0; }
    // The shell's process id; 0 while it is being started (and after the
    // session ended).
    pid_t Pid() const { return pid_ > 0 ? pid_ : 0; }
    // Whether the terminal's foreground process group is another than the
    // shell's: the shell runs a program (a command, an ssh session).
    bool RunsAProgram() const;

    std::function<void(std::string_view)> onData;
    std::function<void()> onFinished;
    // Sets onData and hands it at once what was read before it was set.
    void TakeOutput(std::function<void(std::string_view)> handler);

private:
    friend class ShellStarter;

    // On the main thread: the shell's process is there (`pid` above 0) or
    // could not be started (minus the error number).
    void Started(pid_t pid);
    void ReadReady();
    void WriteReady();
    // The shell has written something, or kept silent for too long: held
    // input goes to it from now on.
    void ReleaseHeldInput();
    void Finish();

    std::string shell_;
    std::shared_ptr<const LocaleCharset> charset_;
    int master_ = -1;
    pid_t pid_ = -1;
    bool starting_ = false;  // the shell's process is being started
    // The master side, read and (while input waits) written through the
    // Terminal's one set of watched descriptors.
    std::unique_ptr<WatchedFd> watch_;
    bool shellHasSpoken_ = false;
    QTimer* patience_ = nullptr;
    // Input the shell has not taken yet; it may hold a typed password, so it
    // wipes what it gives up.
    fw::SecretBuffer pending_;
    std::string unclaimedOutput_;  // read while onData was unset
};

// Collects ended children without blocking: waits for `pid` now and, when it
// has not ended yet, every 100 ms; sends SIGKILL after `patienceMs`.
void ReapChild(pid_t pid, int patienceMs = 3000);

}  // namespace terminal
