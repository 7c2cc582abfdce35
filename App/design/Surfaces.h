#pragma once

// The toolkit's own windows in the kit's colours: menus (the menu bar's,
// every context menu and submenu, a text field's), drop-down lists,
// calendars, tooltips, questions and file choosers. A popup takes no palette from the
// window it opens over, so without this a dark window opens light menus.
//
// `SurfaceScheme` sets their colours for the whole program, once at start
// and again at every theme or scheme change, so a menu built anywhere is in
// the scheme, and gives every scroll bar the kit's look (`ScrollBarStyle`).
// Drop-down lists, questions and file choosers are built only through
// `DropDown`, `askQuestion` and `fileDialog`, which add the kit's look on top
// (`Architecture.TheKitBuildsEveryPopup` holds the views to this).

#include <QComboBox>
#include <QMessageBox>
#include <QPalette>
#include <QProxyStyle>
#include <QString>
#include <QUrl>

#include <functional>

class QFileDialog;

namespace wendril::design {

class DesignContext;

// An elevated card: `bgElevated` fill, `textPrimary` text (`textDisabled`
// when disabled), the accent behind the hovered item, `borderDefault`
// hairlines.
QPalette menuPalette(const DesignContext& context);
// A window of the scheme: `bgPrimary` behind `textPrimary`, `bgInput`
// fields, `bgElevated` buttons.
QPalette windowPalette(const DesignContext& context);
// The help tag: `bgPrimary` behind `textPrimary`.
QPalette tooltipPalette(const DesignContext& context);

class SurfaceScheme : public QObject {
    Q_OBJECT

public:
    // The window classes that take `menuPalette` (a drop-down list's window
    // is the toolkit's private container).
    static constexpr const char* menuClasses[] = {"QMenu", "QComboBoxPrivateContainer"};
    // Those that take `windowPalette`.
    static constexpr const char* windowClasses[] = {"QMessageBox", "QCalendarWidget", "QFileDialog"};

    explicit SurfaceScheme(const DesignContext& context, QObject* parent = nullptr);

    // Sets the colours now, windows already built included.
    void apply();

private:
    const DesignContext& context_;
};

// The program's style: the platform's, but scroll bars in the kit's look, the
// same in both schemes. The track is the page behind; the handle a rounded
// bar inside it in `textTertiary` at 75 % (3:1 over the page, light and
// dark), `textSecondary` while hovered or dragged. No arrow buttons: the
// handle has the whole length. The menu bar's title the keys are on shows
// as active. A menu none of whose items can be chosen (an empty field's
// edit menu) still has items the keys reach, each drawn active as the keys
// come to it and told as the focus, read as unavailable; none of them runs.
class ScrollBarStyle : public QProxyStyle {
    Q_OBJECT

public:
    struct Colors {
        QColor handle;
        QColor active;
    };
    static Colors colorsOf(const DesignContext& context);

    explicit ScrollBarStyle(QStyle* base);
    // The program's, made the application's style the first time.
    static ScrollBarStyle& installed();
    void setColors(const Colors& colors) { colors_ = colors; }
    const Colors& colors() const { return colors_; }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
        const QWidget* widget = nullptr) const override;
    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option, const QPoint& at,
        const QWidget* widget = nullptr) const override;
    // The menu bar's title the keys are on (after Alt) is drawn active, as
    // an open one is.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
        QStyleHintReturn* returnData = nullptr) const override;

private:
    Colors colors_;
};

// A drop-down list in the kit's look: the field on `bgInput` with a faint
// hairline, its list an elevated card with room around each row and the
// hovered or current row in the accent. Follows appearance changes.
class DropDown : public QComboBox {
    Q_OBJECT

public:
    // The rows' leading column, where the current value's check stands.
    static constexpr int checkInset = 8;
    static constexpr int checkColumn = 24;

    DropDown(DesignContext& context, QWidget* parent = nullptr);

private:
    void restyle();

    DesignContext& context_;
};

// A question the user answers in a window of its own over `parent`, in the
// scheme's colours. The caller adds the buttons, connects to the answer and
// opens it; it blocks nothing.
struct Question {
    QMessageBox::Icon icon = QMessageBox::Warning;
    QString title;   // also the window's title
    QString detail;  // the sentence under it; may be empty
};
QMessageBox* askQuestion(QWidget* parent, const Question& question);

// A file or folder chooser over `parent`: the toolkit's own dialog rather
// than the desktop's, so that it takes the scheme's colours and the
// program's style as the other windows do. The caller sets it up and opens it.
QFileDialog* fileDialog(QWidget* parent, const QString& caption = QString());

// Opens a link, or a local file, with the program this computer gives it
// (`open`, the desktop's by default); when nothing opens it, says so in a question over
// `from`'s window (the active window when there is none). Returns whether
// it opened.
bool openLink(QWidget* from, const QUrl& url, const std::function<bool(const QUrl&)>& open = {});
// What that question says.
QString linkNotOpenedDetail(const QUrl& url);
inline const QString linkNotOpenedTitle = QStringLiteral("Couldn't open the link");
inline const QString fileNotOpenedTitle = QStringLiteral("Couldn't open the file");

}  // namespace wendril::design
