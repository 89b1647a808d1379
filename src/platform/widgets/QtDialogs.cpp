#include "platform/widgets/QtDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "platform/widgets/App.h"
#include "platform/core/Text.h"
#include "platform/widgets/Window.h"

namespace fw {

namespace {

QWidget* DialogParent() {
    auto front = App::FrontWindow();
    return front != nullptr ? front->NativeWidget() : nullptr;
}

// Where a file dialog opens: the folder asked for, the user's home folder
// when none is (not the program's working folder).
QString StartFolder(const std::string& initialFolder) {
    return initialFolder.empty() ? QDir::homePath() : ToQString(initialFolder);
}

QStringList NameFilters(const std::vector<FileFilter>& filters) {
    QStringList out;
    for (const auto& filter : filters) {
        QStringList patterns;
        for (const auto& p : filter.patterns) patterns << ToQString(p);
        if (patterns.isEmpty()) patterns << QStringLiteral("*");
        out << ToQString(filter.name) + QStringLiteral(" (") + patterns.join(u' ') + QStringLiteral(")");
    }
    return out;
}

// A file dialog that also takes a folder as the answer ("file or folder").
class FileOrFolderDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    bool takeFolders = false;

    void accept() override {
        const QStringList files = selectedFiles();
        if (takeFolders && files.size() == 1 && QFileInfo(files.front()).isDir()) {
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
    }
};

}  // namespace

void SetPlainMessageTexts(QMessageBox& box, const QString& message, const QString& explanation) {
    box.setTextFormat(Qt::PlainText);
    box.setText(message);
    if (explanation.isEmpty()) {
        box.setInformativeText(QString());
        return;
    }
    // The explanation's label takes the automatic format when it is made and
    // QMessageBox has no setting for it: it is made with a blank first and
    // every label of the box is made plain before the real text arrives.
    if (box.informativeText().isEmpty()) box.setInformativeText(QStringLiteral(" "));
    for (QLabel* label : box.findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
    box.setInformativeText(explanation);
}

void ShowInFrontWithFocus(QWidget& window) {
    window.show();
    detail::BringToFront(window);
}

QtDialogs& QtDialogs::Shared() {
    static QtDialogs dialogs;
    return dialogs;
}

std::vector<std::string> QtDialogs::ChooseOpen(const OpenDialogOptions& options) {
    // Qt's file dialog has no message line: the prompt titles the dialog
    // when no title is given.
    const std::string& title = options.title.empty() ? options.prompt : options.title;
    FileOrFolderDialog dialog(DialogParent(), WindowTitleText(title), StartFolder(options.initialFolder));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    switch (options.mode) {
        case OpenDialogOptions::Mode::File:
            dialog.setFileMode(options.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
            break;
        case OpenDialogOptions::Mode::Folder:
            dialog.setFileMode(QFileDialog::Directory);
            dialog.setOption(QFileDialog::ShowDirsOnly, true);
            break;
        case OpenDialogOptions::Mode::FileOrFolder:
            dialog.setFileMode(QFileDialog::ExistingFile);
            dialog.setOption(QFileDialog::DontUseNativeDialog, true);
            dialog.takeFolders = true;
            break;
    }
    if (!options.filters.empty()) dialog.setNameFilters(NameFilters(options.filters));
    if (dialog.exec() != QDialog::Accepted) return {};
    std::vector<std::string> out;
    for (const QString& path : dialog.selectedFiles()) out.push_back(FromQString(path));
    return out;
}

std::optional<std::string> QtDialogs::ChooseSave(const SaveDialogOptions& options) {
    QFileDialog dialog(DialogParent(), WindowTitleText(options.title), StartFolder(options.initialFolder));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!options.prompt.empty()) dialog.setLabelText(QFileDialog::FileName, ToQString(options.prompt));
    if (!options.filters.empty()) dialog.setNameFilters(NameFilters(options.filters));
    if (!options.suggestedName.empty()) dialog.selectFile(ToQString(options.suggestedName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return FromQString(dialog.selectedFiles().front());
}

MessageButton QtDialogs::ShowMessage(const MessageOptions& options) {
    QMessageBox box(DialogParent());
    box.setWindowTitle(WindowTitleText(options.title));
    SetPlainMessageTexts(box, ToQString(options.message), ToQString(options.explanation));
    switch (options.icon) {
        case MessageOptions::Icon::Note: box.setIcon(QMessageBox::Information); break;
        case MessageOptions::Icon::Caution: box.setIcon(QMessageBox::Warning); break;
        case MessageOptions::Icon::Stop: box.setIcon(QMessageBox::Critical); break;
        case MessageOptions::Icon::Question: box.setIcon(QMessageBox::Question); break;
    }
    QPushButton* action = box.addButton(ToQString(options.actionCaption), QMessageBox::AcceptRole);
    QPushButton* cancel = nullptr;
    QPushButton* alternate = nullptr;
    if (!options.cancelCaption.empty())
        cancel = box.addButton(ToQString(options.cancelCaption), QMessageBox::RejectRole);
    if (!options.alternateCaption.empty()) {
        alternate = box.addButton(ToQString(options.alternateCaption), QMessageBox::DestructiveRole);
    }
    box.setDefaultButton(action);
    if (cancel != nullptr) box.setEscapeButton(cancel);
    ShowInFrontWithFocus(box);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    if (clicked == action) return MessageButton::Action;
    if (alternate != nullptr && clicked == alternate) return MessageButton::Alternate;
    return MessageButton::Cancel;
}

}  // namespace fw
