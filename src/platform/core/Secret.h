#pragma once
// Wiping secrets (passwords, login scripts that carry them) from memory.
//
// Every buffer that has held a secret is wiped with WipeSecret when it is done
// with, so the secret does not linger in freed heap memory or in a core dump.
// The compiler may not drop the wipe (explicit_bzero).

#include <QByteArray>
#include <QString>

#include <string.h>  // explicit_bzero

#include <string>
#include <vector>

namespace fw {

inline void WipeSecret(void* data, std::size_t size) noexcept {
    if (data != nullptr && size > 0) explicit_bzero(data, size);
}

// Overwrites the whole capacity (a shorter text may have left the secret in
// the rest of the buffer), then empties the text.
inline void WipeSecret(std::string& s) noexcept {
    s.resize(s.capacity());
    WipeSecret(s.data(), s.size());
    s.clear();
}

inline void WipeSecret(std::vector<char>& v) noexcept {
    WipeSecret(v.data(), v.capacity());
    v.clear();
}

inline void WipeSecret(QByteArray& b) noexcept {
    if (!b.isEmpty() && !b.isDetached()) b.detach();
    WipeSecret(b.data(), static_cast<std::size_t>(b.size()));
    b.clear();
}

inline void WipeSecret(QString& s) noexcept {
    if (!s.isEmpty() && !s.isDetached()) s.detach();
    WipeSecret(s.data(), static_cast<std::size_t>(s.size()) * sizeof(QChar));
    s.clear();
}

// Wipes a text when it goes out of scope.
class SecretGuard {
public:
    explicit SecretGuard(std::string& s) noexcept : s_(s) {}
    ~SecretGuard() { WipeSecret(s_); }
    SecretGuard(const SecretGuard&) = delete;
    SecretGuard& operator=(const SecretGuard&) = delete;

private:
    std::string& s_;
};

}  // namespace fw
