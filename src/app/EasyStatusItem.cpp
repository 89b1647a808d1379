#include "app/EasyStatusItem.h"

#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QSystemTrayIcon>

#include <algorithm>
#include <cmath>

#include "platform/core/Errors.h"
#include "platform/draw/Graphics.h"

namespace StatusIcon {

int MenuBarHeight() { return 22; }

fw::PictureRef Draw(int menuBarHeight) {
    const double m = menuBarHeight;
    const float textSize = static_cast<float>(m / 2.0);
    auto measuring = fw::Picture::Create(menuBarHeight, menuBarHeight);
    auto surface = measuring->Graphics();
    surface->SetTextSize(textSize);
    surface->SetBold(true);
    const int width = static_cast<int>(surface->StringWidth(kText));
    const int height = menuBarHeight - 1;

    auto icon = fw::Picture::Create(width, height);
    auto graphics = icon->Graphics();
    graphics->SetForeColor(fw::Color::RGB(0, 0, 0));
    graphics->FillRect(0, 0, width, height);

    auto mask = icon->CopyMask();
    auto shape = mask->Graphics();
    shape->SetForeColor(fw::Color::RGB(255, 255, 255));
    shape->FillRect(0, 0, width, height);  // fully transparent
    shape->SetForeColor(fw::Color::RGB(0, 0, 0));
    shape->FillRoundRect(2, 4, width - 4, height - 6, 6, 6);
    shape->SetForeColor(fw::Color::RGB(255, 255, 255));
    shape->SetTextSize(textSize);
    shape->SetBold(true);
    shape->DrawString(kText, 0, m - m / 3.0);
    icon->ApplyMask(mask);
    return icon;
}

QImage Render(int side, const QColor& colour) {
    // Drawn for a bar of two thirds the side, then scaled to fit the side.
    const auto icon = Draw(std::max(8, side * 2 / 3));
    const auto mask = icon->CopyMask();
    QImage shape(icon->Width(), icon->Height(), QImage::Format_ARGB32);
    for (int y = 0; y < shape.height(); ++y) {
        for (int x = 0; x < shape.width(); ++x) {
            QColor c = colour;
            c.setAlpha(255 - mask->Pixel(x, y).Red());
            shape.setPixelColor(x, y, c);
        }
    }
    const QImage scaled = shape.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.drawImage((side - scaled.width()) / 2, (side - scaled.height()) / 2, scaled);
    return image;
}

}  // namespace StatusIcon

namespace {

// The grey level of a mask pixel (0 opaque .. 255 transparent).
int Level(const fw::PictureRef& mask, int x, int y) { return mask->Pixel(x, y).Red(); }

// The text Qt is given for a plain-text item of a menu that a tray host reads
// over D-Bus (dbusmenu), so that the host shows `text` as written. Qt hands
// the text over with its first "&" turned into "_"; the host reads "_x" as
// the mnemonic x and "__" as one "_". So every "_" is doubled, and the first
// "&" is doubled to arrive as "_&", the mnemonic "&", shown as "&"; the other
// "&" arrive as they are.
QString TrayHostText(const std::string& text) {
    QString shown = QString::fromStdString(text);
    shown.replace(QLatin1Char('_'), QStringLiteral("__"));
    const auto ampersand = shown.indexOf(QLatin1Char('&'));
    if (ampersand >= 0) shown.insert(ampersand, QLatin1Char('&'));
    return shown;
}

}  // namespace

EasyStatusItem::EasyStatusItem(const fw::PictureRef& picture, const std::shared_ptr<fw::MenuItem>& menu,
                               bool hasMask) {
    fw::Guard("EasyStatusItem.Constructor", [&] { Constructor(picture, menu, hasMask); });
}

EasyStatusItem::~EasyStatusItem() { Close(); }

void EasyStatusItem::Constructor(const fw::PictureRef& picture, const std::shared_ptr<fw::MenuItem>& menu,
                                 bool hasMask) {
    if (picture == nullptr) throw fw::NilObjectException("The status item has no picture.");
    const int bar = StatusIcon::MenuBarHeight();
    const double scale = bar < picture->Height() ? static_cast<double>(bar) / picture->Height() : 1.0;
    length_ = static_cast<float>(picture->Width() * scale);

    // Nothing of the screen shows through a tray icon: a transparent backdrop.
    BackDrop = fw::Picture::Create(picture->Width(), bar);

    if (!hasMask) {
        // The picture's grey levels become its mask; it is then filled with
        // its drawing colour.
        auto mask = fw::Picture::Create(picture->Width(), picture->Height());
        // Grey levels of the pixels as drawn over white.
        QImage source(picture->ToQImage().size(), QImage::Format_RGB32);
        source.fill(Qt::white);
        {
            QPainter painter(&source);
            painter.drawImage(0, 0, picture->ToQImage());
        }
        for (int y = 0; y < mask->PixelHeight(); ++y) {
            for (int x = 0; x < mask->PixelWidth(); ++x) {
                const int level = qGray(source.pixel(std::min(x, source.width() - 1), std::min(y, source.height() - 1)));
                mask->SetPixel(x, y, fw::Color::RGB(level, level, level));
            }
        }
        auto graphics = picture->Graphics();
        graphics->FillRect(0, 0, picture->Width(), picture->Height());
        picture->ApplyMask(mask);
    }

    const int width = std::max(1, static_cast<int>(picture->Width() * scale));
    const int height = std::max(1, static_cast<int>(picture->Height() * scale));
    auto scaled = fw::Picture::Create(width, height);
    if (width == picture->Width() && height == picture->Height()) {
        scaled = picture->Clone();
    } else {
        auto graphics = scaled->Graphics();
        graphics->DrawPicture(picture, 0, 0, width, height);
        auto mask = fw::Picture::Create(width, height);
        mask->Graphics()->DrawPicture(picture->CopyMask(), 0, 0, width, height);
        scaled->ApplyMask(mask);
    }

    tray_ = new QSystemTrayIcon(qApp);
    SetImage(scaled);
    setMenu(menu);
    tray_->show();
}

void EasyStatusItem::SetImage(const fw::PictureRef& picture) {
    fw::Guard("EasyStatusItem.SetImage", [&] {
        if (picture == nullptr) throw fw::NilObjectException("The status item has no picture.");
        mmyImage = picture;
        const auto mask = picture->CopyMask();

        // Alternate image: the colours inverted, the same mask.
        alternate_ = picture->Clone();
        std::array<std::uint8_t, 256> invert{};
        for (int i = 0; i < 256; ++i) invert[i] = static_cast<std::uint8_t>(255 - i);
        alternate_->Transform(invert);

        // The backdrop where the picture is transparent, the picture where it
        // is opaque; then every part at least 20/255 opaque.
        const QImage backdrop = BackDrop != nullptr ? BackDrop->ToQImage() : QImage();
        const QImage pixels = picture->ToQImage();
        const QColor text = QGuiApplication::palette().color(QPalette::WindowText);
        QImage image(pixels.size(), QImage::Format_ARGB32);
        image.setDevicePixelRatio(pixels.devicePixelRatio());
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const int level = Level(mask, x, y);
                const int pictureOpacity = 255 - level;
                const int backdropOpacity =
                    backdrop.valid(x, y) ? qAlpha(backdrop.pixel(x, y)) * level / 255 : 0;
                const int composed = std::min(255, pictureOpacity + backdropOpacity);
                const int opacity = std::min(255, composed + 20);
                QColor color = text;
                color.setAlpha(opacity);
                image.setPixelColor(x, y, color);
            }
        }
        templateImage_ = image;
        if (tray_ != nullptr) tray_->setIcon(QIcon(QPixmap::fromImage(templateImage_)));
    });
}

void EasyStatusItem::setMenu(const std::shared_ptr<fw::MenuItem>& menu) {
    // Held until the tray's menu has let go of its items.
    const std::shared_ptr<fw::MenuItem> previous = menu_;
    if (trayMenu_ == nullptr) trayMenu_ = std::make_unique<QMenu>();
    trayMenu_->clear();
    if (menu != nullptr) menu->AddChildActionsTo(*trayMenu_);
    menu_ = menu;
    QMenu* shown = menu != nullptr ? trayMenu_.get() : nullptr;
    if (tray_ != nullptr && tray_->contextMenu() != shown) tray_->setContextMenu(shown);
    // With a tray host Qt hands the menu over through a platform menu; the
    // menu of a tray without one is shown as it is.
    if (menu != nullptr && trayMenu_->platformMenu() != nullptr) {
        for (const auto& item : menu->Descendants()) {
            if (item->PlainText()) item->NativeAction()->setText(TrayHostText(item->Text()));
        }
    }
}

void EasyStatusItem::Close() {
    if (tray_ != nullptr) {
        tray_->hide();
        tray_->setContextMenu(nullptr);
        delete tray_;
    }
}
