#include "app/EasyStatusItem.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <QPalette>
#include <QSystemTrayIcon>

#include <algorithm>
#include <cmath>

#include "platform/core/Errors.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Picture.h"
#include "platform/widgets/App.h"

namespace StatusIcon {

int MenuBarHeight() { return 22; }

namespace {

// Where the icon's parts stand for a bar `menuBarHeight` points high: the
// text's size and baseline, the icon's size, the rounded body inside it.
struct Layout {
    float textSize;
    double baseline;
    int width;
    int height;
    QRectF body;
    double bodyCorner;  // the body's corners' width and height
};

Layout LayoutFor(int menuBarHeight) {
    const double m = menuBarHeight;
    const float textSize = static_cast<float>(m / 2.0);
    auto measuring = fw::Picture::Create(menuBarHeight, menuBarHeight);
    auto surface = measuring->Graphics();
    surface->SetTextSize(textSize);
    surface->SetBold(true);
    const int width = static_cast<int>(surface->StringWidth(kText));
    const int height = menuBarHeight - 1;
    return {textSize, m - m / 3.0, width, height, QRectF(2, 4, width - 4, height - 6), 6};
}

}  // namespace

fw::PictureRef Draw(int menuBarHeight) {
    const Layout layout = LayoutFor(menuBarHeight);
    const int width = layout.width;
    const int height = layout.height;
    auto icon = fw::Picture::Create(width, height);
    auto graphics = icon->Graphics();
    graphics->SetForeColor(fw::Color::RGB(0, 0, 0));
    graphics->FillRect(0, 0, width, height);

    auto mask = icon->CopyMask();
    auto shape = mask->Graphics();
    shape->SetForeColor(fw::Color::RGB(255, 255, 255));
    shape->FillRect(0, 0, width, height);  // fully transparent
    shape->SetForeColor(fw::Color::RGB(0, 0, 0));
    shape->FillRoundRect(layout.body.x(), layout.body.y(), layout.body.width(), layout.body.height(),
                         layout.bodyCorner, layout.bodyCorner);
    shape->SetForeColor(fw::Color::RGB(255, 255, 255));
    shape->SetTextSize(layout.textSize);
    shape->SetBold(true);
    shape->DrawString(kText, 0, layout.baseline);
    icon->ApplyMask(mask);
    return icon;
}

Outline OutlineFor(int menuBarHeight) {
    const Layout layout = LayoutFor(menuBarHeight);
    auto measuring = fw::Picture::Create(menuBarHeight, menuBarHeight);
    auto surface = measuring->Graphics();
    surface->SetTextSize(layout.textSize);
    surface->SetBold(true);
    // The glyphs' outlines at a large pixel size, scaled back: a font's
    // pixel size is whole.
    constexpr double kScale = 16.0;
    QFont font = surface->Font();
    font.setPixelSize(static_cast<int>(std::lround(layout.textSize * kScale)));
    const QTransform back = QTransform::fromScale(1 / kScale, 1 / kScale);
    const QString text = QString::fromLatin1(kText);
    // One glyph of the text, where the text places it.
    const auto glyph = [&](QChar c) {
        QPainterPath path;
        path.addText(QFontMetricsF(font).horizontalAdvance(text.left(text.indexOf(c))), layout.baseline * kScale,
                     font, QString(c));
        return back.map(path).boundingRect();
    };
    QPainterPath outline;
    outline.addText(0, layout.baseline * kScale, font, text);
    const QPainterPath textOutline = back.map(outline);
    QPainterPath body;
    const double radius = layout.bodyCorner / 2;
    body.addRoundedRect(layout.body, radius, radius);
    return {body.subtracted(textOutline), QSizeF(layout.width, layout.height), layout.body, radius, textOutline,
            glyph(QLatin1Char('>')), glyph(QLatin1Char('_'))};
}

Outline SquareOutline() {
    Outline outline = OutlineFor(96);
    const double side = std::max(outline.size.width(), outline.size.height());
    const QPointF offset((side - outline.size.width()) / 2, (side - outline.size.height()) / 2);
    outline.path.translate(offset);
    outline.body.translate(offset);
    outline.text.translate(offset);
    outline.prompt.translate(offset);
    outline.cursor.translate(offset);
    outline.size = QSizeF(side, side);
    return outline;
}

namespace {

// Below this side the strokes are fitted to the pixels.
constexpr int kFittedBelow = 24;

int Whole(double v) { return static_cast<int>(std::lround(v)); }

QRectF Scaled(const QRectF& r, double k) { return QRectF(r.topLeft() * k, r.bottomRight() * k); }

// The body at `k` times the outline's size with its edges on whole pixels,
// as square as the outline's body (within a pixel): where rounding made its
// sides differ more, the side that grows least past the outline's edge grows.
QPainterPath FittedBody(const Outline& outline, int side, double k) {
    const QRectF body = Scaled(outline.body, k);
    int left = Whole(body.left()), right = Whole(body.right());
    int top = Whole(body.top()), bottom = Whole(body.bottom());
    const auto grow = [side](int& low, int& high, double idealLow, double idealHigh) {
        const bool lower = low > 0 && (high >= side || idealLow - (low - 1) < (high + 1) - idealHigh);
        (lower ? --low : ++high);
    };
    while ((right - left) - (bottom - top) > 1) grow(top, bottom, body.top(), body.bottom());
    while ((bottom - top) - (right - left) > 1) grow(left, right, body.left(), body.right());
    const double radius = std::max(1.0, std::round(outline.bodyRadius * k * 2) / 2);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(left, top, right - left, bottom - top), radius, radius);
    return shape;
}

// Cuts the text out at `k` times the outline's size with whole-pixel
// strokes as thick as the outline's "_" (the font's stroke), at least a
// pixel, drawn without blur: the ">" as two arms of steps, an odd number of
// rows high so that its tip has a row of its own, each row a run of equal
// length one run right of the row above; the "_" a bar.
void CutFittedText(QPainter& painter, const Outline& outline, double k, const QColor& ink) {
    painter.setRenderHint(QPainter::Antialiasing, false);
    const int stroke = std::max(1, Whole(outline.cursor.height() * k));

    const QRectF prompt = Scaled(outline.prompt, k);
    const int rows = std::max(3, 2 * Whole((prompt.height() - 1) / 2) + 1);
    const int armRows = (rows + 1) / 2;
    const int run = std::max(1, Whole(prompt.width() / armRows));
    const int promptLeft = Whole(prompt.center().x() - run * armRows / 2.0);
    const int promptTop = Whole(prompt.center().y() - rows / 2.0);
    for (int i = 0; i < armRows; ++i) {
        const int x = promptLeft + i * run;
        painter.fillRect(QRect(x, promptTop + i, run, stroke), ink);
        painter.fillRect(QRect(x, promptTop + rows - 1 - i, run, stroke), ink);
    }

    const QRectF cursor = Scaled(outline.cursor, k);
    const int cursorLeft = Whole(cursor.left());
    const int cursorRight = std::max(cursorLeft + 1, Whole(cursor.right()));
    painter.fillRect(QRect(cursorLeft, Whole(cursor.top()), cursorRight - cursorLeft, stroke), ink);
}

// Cuts the text out at `k` times the outline's size, smooth, moved by less
// than a pixel so that the ">"'s left and the "_"'s top lie on pixel edges.
void CutScaledText(QPainter& painter, const Outline& outline, double k, const QColor& ink) {
    const double left = outline.prompt.left() * k, top = outline.cursor.top() * k;
    painter.translate(std::round(left) - left, std::round(top) - top);
    painter.scale(k, k);
    painter.fillPath(outline.text, ink);
}

}  // namespace

QImage Render(int side, const QColor& colour, const QColor& glyph) {
    const Outline outline = SquareOutline();
    const double k = side / outline.size.width();
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.fillPath(FittedBody(outline, side, k), colour);
        // Cut out, or drawn over the body in place of its pixels.
        painter.setCompositionMode(glyph.isValid() ? QPainter::CompositionMode_Source : QPainter::CompositionMode_Clear);
        const QColor ink = glyph.isValid() ? glyph : QColor(Qt::black);
        if (side < kFittedBelow) {
            CutFittedText(painter, outline, k, ink);
        } else {
            CutScaledText(painter, outline, k, ink);
        }
    }
    return image.convertToFormat(QImage::Format_ARGB32);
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
    if (trayMenu_ == nullptr) {
        trayMenu_ = std::make_unique<QMenu>();
        // Connected first, so the menu is current before anything else hears
        // of its showing (Qt's own popup, or a tray host's AboutToShow).
        QObject::connect(trayMenu_.get(), &QMenu::aboutToShow, trayMenu_.get(), [this] { BringMenuUpToDate(); });
    }
    make_ = nullptr;
    menu_ = menu;
    QMenu* shown = menu != nullptr ? trayMenu_.get() : nullptr;
    // Given to the tray before it is filled: with a tray host, each action
    // then reaches the host as it is added or changed.
    if (tray_ != nullptr && tray_->contextMenu() != shown) tray_->setContextMenu(shown);
    WatchHostQuestions();
    if (menu != nullptr) {
        Follow(*trayMenu_, *menu);
    } else {
        Follow(*trayMenu_, fw::MenuItem());
    }
}

void EasyStatusItem::setMenuMaker(std::function<std::shared_ptr<fw::MenuItem>()> make) {
    make_ = std::move(make);
    if (trayMenu_ != nullptr && trayMenu_->isVisible()) BringMenuUpToDate();
}

void EasyStatusItem::BringMenuUpToDate() {
    if (!make_) return;
    fw::Guard("EasyStatusItem.BringMenuUpToDate", [&] {
        const auto make = std::move(make_);
        make_ = nullptr;
        setMenu(make());
    });
}

bool EasyStatusItem::HostReads() const { return trayMenu_ != nullptr && trayMenu_->platformMenu() != nullptr; }

namespace {

// Runs `before` ahead of every question a tray host asks the tray's menu over
// D-Bus. Qt's D-Bus connection reads the host's calls on a thread of its own
// and posts each one, as a meta-call event, to the object it registered for
// the menu: the tray menu's platform menu. A filter of the application's
// events sees that event on the main thread before the call is answered.
// (The platform menu is known here by its address alone: its class is not
// part of Qt's public headers.)
class HostQuestions : public QObject {
public:
    HostQuestions(QMenu* menu, std::function<void()> before) : QObject(menu), menu_(menu), before_(std::move(before)) {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MetaCall && menu_->platformMenu() != nullptr &&
            static_cast<const void*>(watched) == static_cast<const void*>(menu_->platformMenu())) {
            before_();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QMenu* menu_;
    std::function<void()> before_;
};

}  // namespace

void EasyStatusItem::WatchHostQuestions() {
    if (watchingHost_ || !HostReads()) return;
    watchingHost_ = true;
    new HostQuestions(trayMenu_.get(), [this] { BringMenuUpToDate(); });
}

namespace {

// Marks a submenu of the tray's menu that shows its item's children.
constexpr const char* kFilled = "marquellFilled";

// What an action shows of an item: its text and kind, and whether it opens
// a submenu.
struct Look {
    QString text;
    bool separator = false;
    bool submenu = false;
    bool operator==(const Look&) const = default;
};

Look LookOf(const fw::MenuItem& item, bool hostReads) {
    const QString text = hostReads && item.PlainText() ? TrayHostText(item.Text()) : item.NativeAction()->text();
    return Look{text, item.IsSeparator(), item.HasChildren()};
}

Look LookOf(const QAction& action) { return Look{action.text(), action.isSeparator(), action.menu() != nullptr}; }

}  // namespace

void EasyStatusItem::Follow(QMenu& menu, const fw::MenuItem& source) {
    const bool hostReads = HostReads();
    const QList<QAction*> actions = menu.actions();
    std::vector<Look> wanted;
    wanted.reserve(static_cast<std::size_t>(source.Count()));
    for (std::int64_t i = 0; i < source.Count(); ++i) wanted.push_back(LookOf(*source.Item(i), hostReads));
    // The actions that show alike at the start and at the end are kept; the
    // ones between are replaced.
    const std::size_t had = static_cast<std::size_t>(actions.size());
    std::size_t head = 0;
    while (head < had && head < wanted.size() && LookOf(*actions[static_cast<qsizetype>(head)]) == wanted[head]) ++head;
    std::size_t tail = 0;
    while (tail < had - head && tail < wanted.size() - head &&
           LookOf(*actions[static_cast<qsizetype>(had - 1 - tail)]) == wanted[wanted.size() - 1 - tail]) {
        ++tail;
    }
    QAction* before = tail > 0 ? actions[static_cast<qsizetype>(had - tail)] : nullptr;
    for (std::size_t i = head; i < had - tail; ++i) {
        QAction* gone = actions[static_cast<qsizetype>(i)];
        menu.removeAction(gone);
        delete gone->menu();
        delete gone;
    }
    std::vector<QAction*> shown(actions.begin(), actions.begin() + static_cast<qsizetype>(head));
    for (std::size_t i = head; i < wanted.size() - tail; ++i) shown.push_back(AddAction(menu, before));
    for (std::size_t i = had - tail; i < had; ++i) shown.push_back(actions[static_cast<qsizetype>(i)]);
    for (std::size_t i = 0; i < shown.size(); ++i) ShowItem(*shown[i], source.Item(static_cast<std::int64_t>(i)));
}

QAction* EasyStatusItem::AddAction(QMenu& menu, QAction* before) {
    auto* action = new QAction(&menu);
    QObject::connect(action, &QObject::destroyed, trayMenu_.get(), [this, action] { items_.erase(action); });
    QObject::connect(action, &QAction::triggered, action, [this, action] {
        const auto found = items_.find(action);
        const auto item = found != items_.end() ? found->second.lock() : nullptr;
        if (item != nullptr) fw::App::DispatchMenuItem(item);
    });
    menu.insertAction(before, action);
    return action;
}

void EasyStatusItem::ShowItem(QAction& action, const std::shared_ptr<fw::MenuItem>& item) {
    items_[&action] = item;
    const QAction& look = *item->NativeAction();
    action.setSeparator(item->IsSeparator());
    action.setText(LookOf(*item, HostReads()).text);
    action.setEnabled(look.isEnabled());
    action.setVisible(look.isVisible());
    action.setCheckable(look.isCheckable());
    action.setChecked(look.isChecked());
    QMenu* submenu = action.menu();
    if (!item->HasChildren()) {
        if (submenu != nullptr) {
            action.setMenu(nullptr);
            delete submenu;
        }
    } else if (submenu == nullptr) {
        action.setMenu(EmptySubmenu(action));
    } else if (submenu->property(kFilled).toBool()) {
        Follow(*submenu, *item);
    }
}

QMenu* EasyStatusItem::EmptySubmenu(QAction& action) {
    auto* submenu = new QMenu(qobject_cast<QWidget*>(action.parent()));
    // A hidden entry: a host that reads the menu drops the submenu it shows
    // for an item whose last child goes, and does not make it again.
    auto* hidden = new QAction(submenu);
    hidden->setVisible(false);
    submenu->addAction(hidden);
    QObject::connect(submenu, &QMenu::aboutToShow, &action, [this, a = &action] { Fill(a); });
    return submenu;
}

namespace {

// Qt tells a host of a new submenu as a change of its item's properties,
// which does not make it read the item's children again: the last action,
// taken out and put back, tells it that they changed.
void AnnounceChildren(QMenu& submenu) {
    if (QAction* last = submenu.actions().isEmpty() ? nullptr : submenu.actions().back()) {
        submenu.removeAction(last);
        submenu.addAction(last);
    }
}

}  // namespace

void EasyStatusItem::Fill(QAction* action) {
    QMenu* empty = action->menu();
    const auto found = items_.find(action);
    const auto item = found != items_.end() ? found->second.lock() : nullptr;
    if (empty == nullptr || item == nullptr || empty->property(kFilled).toBool()) return;
    if (!HostReads()) {
        empty->setProperty(kFilled, true);
        Follow(*empty, *item);
        return;
    }
    // A host is told of each action added to a menu it reads: the submenu is
    // made full before it takes the empty one's place, so the host is told
    // once.
    auto* full = new QMenu(qobject_cast<QWidget*>(action->parent()));
    full->setProperty(kFilled, true);
    Follow(*full, *item);
    // Closed, it is emptied again: a host reads the whole menu whenever a
    // part of it changes, so the submenus it does not show are kept out of
    // it and the next submenu opened reaches it before it is drawn.
    QObject::connect(full, &QMenu::aboutToHide, action, [this, action] { Empty(action); });
    action->setMenu(full);
    empty->deleteLater();
    AnnounceChildren(*full);
}

void EasyStatusItem::Empty(QAction* action) {
    QMenu* full = action->menu();
    if (full == nullptr || !full->property(kFilled).toBool()) return;
    QMenu* empty = EmptySubmenu(*action);
    action->setMenu(empty);
    full->deleteLater();
    AnnounceChildren(*empty);
}

void EasyStatusItem::Close() {
    if (tray_ != nullptr) {
        tray_->hide();
        tray_->setContextMenu(nullptr);
        delete tray_;
    }
}
