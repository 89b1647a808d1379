// The session editor's port-forwarding rows, its "Set" password button and
// the Return key in its command and address fields.

#include <cctype>
#include <limits>
#include <string>

#include "platform/core/Errors.h"
#include "platform/core/Variant.h"
#include "platform/widgets/Keyboard.h"
#include "sessions/Keychain.h"
#include "windows/SessionEditWindow.h"

namespace {

constexpr std::int64_t kTypeColumn = 0;
constexpr std::int64_t kFromAddressColumn = 1;

// A cell's text without the characters that separate cells and rows.
std::string WithoutSeparators(std::string text) {
    std::erase_if(text, [](char c) { return c == '\t' || c == '\r' || c == '\n'; });
    return text;
}

bool IsReturn(const std::string& key) { return key.size() == 1 && key[0] == fw::KeyCode::Return; }

}  // namespace

void SessionEditWindow::PushButton1_Action() {
    fw::Guard("SessionEditWindow.PushButton1.Action", [&] {
        forwarding_->AddRow(std::vector<std::string>{"L", "", "", "", ""});
        forwarding_->EditCell(forwarding_->LastIndex(), kFromAddressColumn);
    });
}

void SessionEditWindow::PushButton2_Action() {
    fw::Guard("SessionEditWindow.PushButton2.Action", [&] {
        const std::int64_t row = forwarding_->ListIndex();
        if (row == -1) return;
        forwarding_->RemoveRow(row);
    });
}

bool SessionEditWindow::Forwarding_MouseDown(std::int64_t x, std::int64_t y) {
    fw::Guard("SessionEditWindow.Forwarding.MouseDown", [&] {
        const std::int64_t row = forwarding_->RowFromXY(x, y, true);
        const std::int64_t column = forwarding_->ColumnFromXY(x, y, true);
        if (row < 0 || row > forwarding_->ListCount() - 1 || column != kTypeColumn) return;
        const std::string type = forwarding_->Cell(row, kTypeColumn);
        auto menu = fw::MenuItem::Create();
        auto local = menu->AddItem("Local");
        auto remote = menu->AddItem("Remote");
        local->setChecked(type == "L" || type == "l");
        remote->setChecked(type == "R" || type == "r");
        const fw::Point origin = forwarding_->TrueWindowOrigin();
        const fw::Point at{Left() + origin.X + x, Top() + origin.Y + y};
        const auto chosen = PopUpMenu(menu, at);
        if (chosen == local) forwarding_->setCell(row, kTypeColumn, fw::Variant("L"));
        if (chosen == remote) forwarding_->setCell(row, kTypeColumn, fw::Variant("R"));
    });
    return false;
}

void SessionEditWindow::Forwarding_CellAction(std::int64_t row, std::int64_t column) {
    fw::Guard("SessionEditWindow.Forwarding.CellAction", [&] {
        if (row < 0 || row > forwarding_->ListCount() - 1) return;
        const std::string text = forwarding_->Cell(row, column);
        const std::string clean = WithoutSeparators(text);
        if (clean != text) forwarding_->setCell(row, column, fw::Variant(clean));
    });
}

std::string SessionEditWindow::ProtocolCode(std::string_view protocol) {
    if (protocol == "SSH") return "ssh ";
    if (protocol == "Telnet") return "teln";
    return "";
}

std::int64_t SessionEditWindow::PortNumber(std::string_view text) {
    if (text.empty()) return -1;
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    std::int64_t value = 0;
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0; ++i) {
        const int digit = text[i] - '0';
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    return negative ? -value : value;
}

void SessionEditWindow::PushButton3_Action() {
    fw::Guard("SessionEditWindow.PushButton3.Action", [&] {
        const std::string code = ProtocolCode(protocol_->Text());
        const std::int64_t port = PortNumber(SingleLineText(port_->Text()));
        Globals::SetPassword(code, SingleLineText(login_->Text()), SingleLineText(address_->Text()), port);
    });
}

bool SessionEditWindow::Address_KeyDown(const std::string& key) {
    return fw::GuardOr("SessionEditWindow.Address.KeyDown", false, [&] { return IsReturn(key); });
}

bool SessionEditWindow::CustomCommand_KeyDown(const std::string& key) {
    return fw::GuardOr("SessionEditWindow.CustomCommand.KeyDown", false, [&] { return IsReturn(key); });
}

bool SessionEditWindow::FileDropCommand_KeyDown(const std::string& key) {
    return fw::GuardOr("SessionEditWindow.FileDropCommand.KeyDown", false, [&] { return IsReturn(key); });
}
