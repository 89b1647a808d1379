#pragma once
// Where a secret text is in this program's heap. The test program's operator
// new and delete are plain malloc and free (SecretCopies.cpp); while a
// SecretCopies watch lives, the blocks handed out are tracked until they are
// given back, so the watch can count the live blocks that hold its text, and
// every block given back is looked into, so it counts those given back still
// holding it (not wiped). Blocks handed out before the watch began are not
// looked at: make the watch before the code under test copies the secret.
// One watch at a time.

#include <string>

namespace sessions_testing {

class SecretCopies {
public:
    explicit SecretCopies(std::string text);
    ~SecretCopies();
    SecretCopies(const SecretCopies&) = delete;
    SecretCopies& operator=(const SecretCopies&) = delete;

    // The blocks handed out since the watch began, not yet given back, that
    // hold the text now.
    int Live() const;
    // The blocks given back since the watch began that still held the text.
    int Freed() const;

private:
    std::string text_;
};

}  // namespace sessions_testing
