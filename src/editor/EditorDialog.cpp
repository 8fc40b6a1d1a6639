/*
 * Builds the watermark editor window, keeps its controls and the shared State in step, and
 * previews each change through a RenderWorker. A caller runs Prepare with the list, the index and
 * the preview stack, then shows the dialog; FormShow loads new-watermark defaults or the edited
 * mark into State, and ShowState copies State into the controls with their change signals blocked.
 * Most handlers then write into State and call RenderLayer, which either empties the edited layer
 * or sends a snapshot to the worker; ShowRendered puts the worker's latest result into the view.
 * Ok hands State to marks::ButtonOkClick before accepting, and SpinButton supplies the up and down
 * steps of the offset, gap and shadow rows.
 */
#include "editor/EditorDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <vector>

#include "codecs/Codecs.h"
#include "editor/VolumePicker.h"
#include "i18n/Language.h"
#include "base/Error.h"
#include "ini/Numbers.h"
#include "marks/Opacity.h"
#include "text/DrawingFont.h"
#include "widgets/Access.h"
#include "widgets/Dialogs.h"
#include "widgets/ErrorHook.h"
#include "widgets/ImageFilter.h"
#include "widgets/LayerView.h"
#include "widgets/Make.h"

namespace velmora::editor {

using widgets::Guarded;

namespace {

using widgets::Make;
using widgets::MakeLabel;

// Auto-default is off so that Enter, wherever focus sits, goes to the default Ok button rather
// than to a focused push button.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, QRect place) {
    auto* button = Make<QPushButton>(parent, name, place);
    button->setText(caption);
    button->setAutoDefault(false);
    return button;
}


// A read-out: shows a value of the state, never typed into.
QLineEdit* MakeReadOut(QWidget* parent, const char* name, QRect place, const QString& text) {
    // Disabled and capped at five characters. A disabled box takes no focus; SetTabOrder lists
    // none of these read-outs, and shadowBox turns its own back on as read-only.
    auto* edit = Make<QLineEdit>(parent, name, place);
    edit->setText(text);
    edit->setEnabled(false);
    edit->setMaxLength(5);
    return edit;
}

// A tick of zero or less draws no ticks and leaves the page step at 10; otherwise the ticks and
// the page step both use the tick, so the opacity slider pages by 5.
QSlider* MakeSlider(QWidget* parent, const char* name, QRect place, int low, int high, int tick) {
    auto* slider = Make<QSlider>(parent, name, place);
    slider->setOrientation(Qt::Horizontal);
    slider->setRange(low, high);
    if (tick > 0) {
        slider->setTickInterval(tick);
        slider->setTickPosition(QSlider::TicksBelow);
    }
    slider->setPageStep(tick > 0 ? tick : 10);
    return slider;
}

QGroupBox* MakeGroup(QWidget* parent, const char* name, const QString& caption, QRect place) {
    auto* group = Make<QGroupBox>(parent, name, place);
    group->setTitle(caption);
    return group;
}

// Packs red into bits 0-7, green into 8-15 and blue into 16-23, with nothing above them; for
// example (255, 128, 0) gives 0x0080FF.
Color FromQColor(const QColor& c) {
    return Color(c.red()) | (Color(c.green()) << 8) | (Color(c.blue()) << 16);
}

QFont ToQFont(const marks::DialogFont& f) {
    QFont font(QString::fromStdString(f.face));
    // A face this system lacks ("Times New Roman" on Linux) is drawn with its substitute; the
    // dialog shows that one chosen rather than whatever family its list happens to start at.
    if (!QFontDatabase::hasFamily(font.family())) font.setFamily(QFontInfo(font).family());
    // A positive height is negated, so HeightToPoints always gets zero or below (20 and -20 both
    // go in as -20), and the point size is held at 1 at least.
    font.setPointSize(std::max(1, text::HeightToPoints(f.height < 0 ? f.height : -f.height)));
    font.setBold(f.bold);
    font.setItalic(f.italic);
    return font;
}

// Parses the box text with ini::ParseInteger; text that is not a whole number throws Error with
// the text quoted, before the caller has changed anything.
int BoxInteger(const QLineEdit& box) {
    if (auto value = ini::ParseInteger(box.text().toStdString())) return *value;
    throw Error("\"" + box.text().toStdString() + "\" is not a whole number");
}

}  // namespace

// A focusable pair of auto-repeating arrow buttons stacked in one column. The buttons take no
// focus themselves, so the pair is a single tab stop that steps with the arrow keys and draws its
// own focus frame.
SpinButton::SpinButton(QWidget* parent, const char* name, QRect place) : QWidget(parent) {
    setObjectName(name);
    setGeometry(place);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    Up = new QToolButton(this);
    Down = new QToolButton(this);
    Up->setArrowType(Qt::UpArrow);
    Down->setArrowType(Qt::DownArrow);
    for (QToolButton* button : {Up, Down}) {
        // A button that is held down clicks again after 400 ms and then every 100 ms, and each of
        // these clicks reaches the connected step handler.
        button->setAutoRepeat(true);
        button->setAutoRepeatDelay(400);
        button->setAutoRepeatInterval(100);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setFocusPolicy(Qt::NoFocus);
        column->addWidget(button);
    }
    Up->setObjectName(QString(name) + "Up");
    Down->setObjectName(QString(name) + "Down");
    // Room for the focus frame around the buttons.
    column->setContentsMargins(1, 1, 1, 1);
    setFocusPolicy(Qt::StrongFocus);
}

void SpinButton::keyPressEvent(QKeyEvent* event) {
    // Keypad arrows carry KeypadModifier, so plain and keypad Up/Down both click the matching
    // button; any other key or modifier goes to QWidget's default handling.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Up) {
            Up->click();
            return;
        }
        if (event->key() == Qt::Key_Down) {
            Down->click();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void SpinButton::paintEvent(QPaintEvent*) {
    // Only the focus frame is drawn here; the arrow buttons paint themselves inside the one-pixel
    // margin left for it.
    if (!hasFocus()) return;
    QStylePainter painter(this);
    QStyleOptionFocusRect frame;
    frame.initFrom(this);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, frame);
}

void SpinButton::focusInEvent(QFocusEvent* event) {
    // The repaint adds the focus frame, which paintEvent draws only while the pair has focus.
    QWidget::focusInEvent(event);
    update();
}

void SpinButton::focusOutEvent(QFocusEvent* event) {
    // The repaint removes the focus frame.
    QWidget::focusOutEvent(event);
    update();
}

EditorDialog::EditorDialog(widgets::Dialogs& dialogs, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      dialogs_(dialogs),
      renderer_(new RenderWorker(this)) {
    setObjectName("FormAddMark");
    setWindowTitle("Add Watermark");
    setSizeGripEnabled(true);
    // The order matters: SetTabOrder and NameControls need every control built, and NameControls
    // reads the label captions; handlers are connected last, after the starting values are set.
    CreateControls();
    SetTabOrder();
    NameControls();
    ConnectHandlers();
    // Starting size; showEvent may then fit the dialog to the screen.
    resize(814, 756);
}

EditorDialog::~EditorDialog() = default;

// Every control has fixed geometry inside its group or page. Only the three regions are laid out:
// the view column and the scrolling right panel side by side, with the bottom panel across both.
void EditorDialog::CreateControls() {
    auto* PanelPosition = new QWidget;
    PanelPosition->setObjectName("PanelPosition");
    PanelPosition->setFixedSize(kPanelWidth, kPanelHeight);  // its groups are placed, not laid out
    // On a screen too low for the whole panel (a large scale factor), the panel scrolls.
    PanelScroll = new QScrollArea(this);
    PanelScroll->setObjectName("PanelScroll");
    PanelScroll->setFrameShape(QFrame::NoFrame);
    PanelScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    PanelScroll->setFocusPolicy(Qt::NoFocus);
    PanelScroll->setWidget(PanelPosition);
    // The panel column is fixed at the panel's width; resizeEvent widens it for the scroll bar
    // when the panel does not fit.
    PanelScroll->setFixedWidth(kPanelWidth);
    auto* PanelBottom = new QWidget(this);
    PanelBottom->setObjectName("PanelBottom");
    PanelBottom->setFixedHeight(169);

    auto* viewColumn = new QWidget(this);
    auto* viewLayout = new QVBoxLayout(viewColumn);
    viewLayout->setContentsMargins(8, 8, 0, 0);
    ImageDraw = new widgets::LayerView(viewColumn);
    ImageDraw->setObjectName("ImageDraw");
    ImageDraw->setCursor(Qt::ArrowCursor);
    // Stays hidden until ShowRendered receives a result that carries an error; the next good
    // result or the next FormShow hides it again.
    LabelRenderError = new QLabel(viewColumn);
    LabelRenderError->setObjectName("LabelRenderError");
    LabelRenderError->setTextFormat(Qt::PlainText);
    LabelRenderError->setStyleSheet("color: #b00000");
    LabelRenderError->setWordWrap(true);
    LabelRenderError->hide();
    viewLayout->addWidget(ImageDraw, 1);
    viewLayout->addWidget(LabelRenderError);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(viewColumn, 0, 0);
    grid->addWidget(PanelScroll, 0, 1);
    grid->addWidget(PanelBottom, 1, 0, 1, 2);
    // Row 0 and column 0 take all the extra space, so resizing grows the view while the right
    // panel keeps its width and the bottom panel its 169 pixels.
    grid->setRowStretch(0, 1);
    grid->setColumnStretch(0, 1);

    // The right panel: type, name, position, rotation, view.
    auto* p = PanelPosition;
    RadioGroupType = MakeGroup(p, "RadioGroupType", "Watermark Type", {8, 4, 207, 45});
    RadioText = Make<QRadioButton>(RadioGroupType, "RadioText", {8, 20, 95, 20});
    RadioText->setText("Text");
    RadioImage = Make<QRadioButton>(RadioGroupType, "RadioImage", {106, 20, 95, 20});
    RadioImage->setText("Image");
    // Text is the starting type, which matches Open Image staying disabled until Image is chosen.
    RadioText->setChecked(true);
    LabelMarkName = MakeLabel(p, "LabelMarkName", "Name:", {8, 54, 120, 17});
    EditMarkName = Make<QLineEdit>(p, "EditMarkName", {8, 72, 207, 23});
    EditMarkName->setText("Text");
    LabelMarkName->setBuddy(EditMarkName);
    ButtonOpenImage = MakeButton(p, "ButtonOpenImage", "Open Image", {8, 100, 207, 25});
    ButtonOpenImage->setEnabled(false);

    GroupBoxPosition = MakeGroup(p, "GroupBoxPosition", "Position", {8, 132, 207, 188});
    PageControlPosition = Make<QTabWidget>(GroupBoxPosition, "PageControlPosition", {6, 20, 195, 162});
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName("TabSheet1");
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName("TabSheet2");
    PageControlPosition->addTab(TabSheet1, "Default");
    PageControlPosition->addTab(TabSheet2, "Tile");
    static constexpr const char* kAnchorNames[9] = {"ButtonLeftUp",   "ButtonUp",     "ButtonRightUp",
                                                    "ButtonLeft",     "ButtonCenter", "ButtonRight",
                                                    "ButtonLeftDown", "ButtonDown",   "ButtonRightDown"};
    // Lays the nine anchors out three by three at a 32-pixel pitch: i % 3 is the column and i / 3
    // the row, so i = 5 sits at x = 70, y = 38. The same index selects marks::kPositions[i] in
    // AnchorClick and kAnchorKeys[i] in BindLanguage, so these arrays keep one order.
    for (int i = 0; i < 9; ++i) {
        AnchorButtons[i] =
            MakeButton(TabSheet1, kAnchorNames[i], "X", {6 + (i % 3) * 32, 6 + (i / 3) * 32, 30, 30});
        // "X" says nothing: the hint and the name say where the watermark goes.
        static constexpr const char* kAnchorMeanings[9] = {
            "Left up", "Up", "Right up", "Left", "Center", "Right", "Left down", "Down", "Right down"};
        AnchorButtons[i]->setAccessibleName(kAnchorMeanings[i]);
        AnchorButtons[i]->setToolTip(kAnchorMeanings[i]);
    }
    LabelOffsetX = MakeLabel(TabSheet1, "LabelOffsetX", "Offset X:", {106, 4, 80, 17});
    // The offsets are read-outs; OffsetStep reads the shown number back and writes the stepped
    // one.
    EditOffsetX = MakeReadOut(TabSheet1, "EditOffsetX", {106, 22, 50, 21}, "10");
    CSpinButtonOffsetX = new SpinButton(TabSheet1, "CSpinButtonOffsetX", {158, 22, 18, 21});
    LabelOffsetY = MakeLabel(TabSheet1, "LabelOffsetY", "Offset Y:", {106, 50, 80, 17});
    EditOffsetY = MakeReadOut(TabSheet1, "EditOffsetY", {106, 68, 50, 21}, "10");
    CSpinButtonOffsetY = new SpinButton(TabSheet1, "CSpinButtonOffsetY", {158, 68, 18, 21});
    LabelOffsetX->setBuddy(EditOffsetX);
    LabelOffsetY->setBuddy(EditOffsetY);
    // Any change of position page turns auto fit off first, in PageControlPositionChange.
    CheckBoxAutoFit = Make<QCheckBox>(TabSheet1, "CheckBoxAutoFit", {6, 106, 175, 20});
    CheckBoxAutoFit->setText("Auto Fit");
    // A gap box takes a whole number only (digits and a leading minus sign).
    const QRegularExpression whole("-?[0-9]{0,4}");
    LabelHSpace = MakeLabel(TabSheet2, "LabelHSpace", "Horizontal Space:", {6, 6, 175, 17});
    EditHSpace = Make<QLineEdit>(TabSheet2, "EditHSpace", {6, 24, 60, 21});
    EditHSpace->setValidator(new QRegularExpressionValidator(whole, EditHSpace));
    EditHSpace->setText("10");
    CSpinButtonHSpace = new SpinButton(TabSheet2, "CSpinButtonHSpace", {68, 24, 18, 21});
    LabelVSpace = MakeLabel(TabSheet2, "LabelVSpace", "Vertical Space:", {6, 52, 175, 17});
    EditVSpace = Make<QLineEdit>(TabSheet2, "EditVSpace", {6, 70, 60, 21});
    EditVSpace->setValidator(new QRegularExpressionValidator(whole, EditVSpace));
    EditVSpace->setText("10");
    CSpinButtonVSpace = new SpinButton(TabSheet2, "CSpinButtonVSpace", {68, 70, 18, 21});
    LabelHSpace->setBuddy(EditHSpace);
    LabelVSpace->setBuddy(EditVSpace);

    GroupBoxRotation = MakeGroup(p, "GroupBoxRotation", "Rotation", {8, 326, 207, 116});
    ButtonRotateFree = MakeButton(GroupBoxRotation, "ButtonRotateFree", "Free", {8, 22, 76, 25});
    ButtonRotate90 = MakeButton(GroupBoxRotation, "ButtonRotate90", "90", {86, 22, 36, 25});
    Button180 = MakeButton(GroupBoxRotation, "Button180", "180", {124, 22, 36, 25});
    ButtonRotate270 = MakeButton(GroupBoxRotation, "ButtonRotate270", "270", {162, 22, 37, 25});
    ButtonFlipH = MakeButton(GroupBoxRotation, "ButtonFlipH", "Flip H", {8, 52, 94, 25});
    ButtonFlipV = MakeButton(GroupBoxRotation, "ButtonFlipV", "Flip V", {104, 52, 95, 25});
    // Range 0 to 360 with a tick of 0: no tick marks and a page step of 10, with a single step of
    // 1 degree.
    TrackBarRotation = MakeSlider(GroupBoxRotation, "TrackBarRotation", {8, 84, 146, 22}, 0, 360, 0);
    TrackBarRotation->setSingleStep(1);
    EditRotation = MakeReadOut(GroupBoxRotation, "EditRotation", {158, 84, 41, 21}, "0");
    // These captions are bare numbers, so each button gets an accessible name and a tooltip that
    // say it rotates; BindLanguage binds these names to language keys.
    for (auto [button, meaning] : {std::pair{ButtonRotate90, "Rotate 90"}, std::pair{Button180, "Rotate 180"},
                                   std::pair{ButtonRotate270, "Rotate 270"}}) {
        button->setAccessibleName(meaning);
        button->setToolTip(meaning);
    }

    GroupBoxView = MakeGroup(p, "GroupBoxView", "View", {8, 448, 207, 88});
    ButtonFit = MakeButton(GroupBoxView, "ButtonFit", "Fit Size", {8, 22, 86, 25});
    ButtonActual = MakeButton(GroupBoxView, "ButtonActual", "Actual Size", {96, 22, 103, 25});
    ButtonZoomIn = MakeButton(GroupBoxView, "ButtonZoomIn", "Zoom In", {8, 54, 86, 25});
    ButtonZoomOut = MakeButton(GroupBoxView, "ButtonZoomOut", "Zoom Out", {96, 54, 103, 25});

    // The bottom panel: the settings group with the text box at its foot, then Ok and Cancel.
    auto* bottom = new QHBoxLayout(PanelBottom);
    bottom->setContentsMargins(8, 4, 8, 8);
    GroupBoxTextSettings = new QGroupBox("Settings", PanelBottom);
    GroupBoxTextSettings->setObjectName("GroupBoxTextSettings");
    bottom->addWidget(GroupBoxTextSettings, 1);
    auto* commit = new QVBoxLayout;
    commit->setContentsMargins(8, 12, 0, 0);
    // Ok is the default button that Enter activates; Cancel does not become the default when it
    // has focus.
    ButtonOk = new QPushButton("Ok", PanelBottom);
    ButtonOk->setObjectName("ButtonOk");
    ButtonOk->setDefault(true);
    ButtonCancel = new QPushButton("Cancel", PanelBottom);
    ButtonCancel->setObjectName("ButtonCancel");
    ButtonCancel->setAutoDefault(false);
    for (QPushButton* button : {ButtonOk, ButtonCancel}) button->setFixedWidth(90);
    commit->addWidget(ButtonOk);
    commit->addWidget(ButtonCancel);
    commit->addStretch(1);
    bottom->addLayout(commit);

    auto* settings = new QVBoxLayout(GroupBoxTextSettings);
    settings->setContentsMargins(6, 6, 6, 6);
    PageControlOptions = new QTabWidget(GroupBoxTextSettings);
    PageControlOptions->setObjectName("PageControlOptions");
    PageControlOptions->setFixedHeight(100);
    PageControlOptions->setMinimumWidth(590);  // the pages' controls are placed, not laid out
    // The text box sits under the tab pages, across the settings group, and takes the focus at
    // each opening.
    EditText = new QLineEdit(GroupBoxTextSettings);
    EditText->setObjectName("EditText");
    EditText->setAccessibleName("Watermark text");
    EditText->setToolTip("Watermark text");
    settings->addWidget(PageControlOptions);
    settings->addWidget(EditText);
    TabSheetGeneral = new QWidget;
    TabSheetGeneral->setObjectName("TabSheetGeneral");
    TabSheetOutline = new QWidget;
    TabSheetOutline->setObjectName("TabSheetOutline");
    TabSheetVolume = new QWidget;
    TabSheetVolume->setObjectName("TabSheetVolume");
    TabSheetShadow = new QWidget;
    TabSheetShadow->setObjectName("TabSheetShadow");
    PageControlOptions->addTab(TabSheetGeneral, "Main");
    PageControlOptions->addTab(TabSheetOutline, "Outline");
    PageControlOptions->addTab(TabSheetVolume, "Volume");
    PageControlOptions->addTab(TabSheetShadow, "Shadow");

    auto* g = TabSheetGeneral;
    ButtonFont = MakeButton(g, "ButtonFont", "Font", {6, 6, 100, 25});
    ButtonFontColor = MakeButton(g, "ButtonFontColor", "Font Color", {110, 6, 100, 25});
    CheckBoxBackground = Make<QCheckBox>(g, "CheckBoxBackground", {6, 40, 100, 20});
    CheckBoxBackground->setText("background");
    ButtonBrushColor = MakeButton(g, "ButtonBrushColor", "BG Color", {110, 36, 100, 25});
    ComboBoxInsertInfo = Make<QComboBox>(g, "ComboBoxInsertInfo", {218, 6, 130, 25});
    // The items follow marks::kInsertItems in order; ComboBoxInsertInfoChange inserts nothing for
    // item 0 and inserts a field for items 1 to 5.
    for (const char* item : marks::kInsertItems) ComboBoxInsertInfo->addItem(item);
    LabelTextOpacity = MakeLabel(g, "LabelTextOpacity", "Watermark Opacity:", {358, 6, 210, 17});
    // A percentage from 0 to 100 that starts at 100, as its read-out shows.
    TrackBarOpacity = MakeSlider(g, "TrackBarOpacity", {358, 26, 160, 30}, 0, 100, 5);
    TrackBarOpacity->setValue(100);
    EditOpacity = MakeReadOut(g, "EditOpacity", {522, 28, 44, 21}, "100");
    LabelTextOpacity->setBuddy(TrackBarOpacity);

    // Each effect's controls sit in a frame that starts disabled; ShowEffectPanels enables the
    // frame while the effect is on, and disabling the frame disables all its children with it.
    auto effectPanel = [](QWidget* page, const char* name) {
        auto* panel = Make<QFrame>(page, name, {104, 0, 480, 68});
        panel->setEnabled(false);
        return panel;
    };
    CheckBoxOutline = Make<QCheckBox>(TabSheetOutline, "CheckBoxOutline", {6, 8, 94, 20});
    CheckBoxOutline->setText("enable");
    PanelOutline = effectPanel(TabSheetOutline, "PanelOutline");
    ButtonOutlineColor = MakeButton(PanelOutline, "ButtonOutlineColor", "Color", {0, 6, 80, 25});
    LabelOutline = MakeLabel(PanelOutline, "LabelOutline", "Size:", {90, 10, 70, 17});
    // Outline size is 1 or 2, one tick per value; the read-out beside it starts at 1 and
    // TrackBarOutlineChange updates it.
    TrackBarOutline = MakeSlider(PanelOutline, "TrackBarOutline", {160, 4, 100, 30}, 1, 2, 1);
    EditOutline = MakeReadOut(PanelOutline, "EditOutline", {266, 8, 36, 21}, "1");
    LabelOutline->setBuddy(TrackBarOutline);

    CheckBoxVolume = Make<QCheckBox>(TabSheetVolume, "CheckBoxVolume", {6, 8, 94, 20});
    CheckBoxVolume->setText("enable");
    PanelVolume = effectPanel(TabSheetVolume, "PanelVolume");
    ButtonVolumeColor = MakeButton(PanelVolume, "ButtonVolumeColor", "Color", {0, 6, 80, 25});
    LabelVolume = MakeLabel(PanelVolume, "LabelVolume", "Size:", {90, 10, 70, 17});
    TrackBarVolume = MakeSlider(PanelVolume, "TrackBarVolume", {160, 4, 100, 30}, 1, 5, 1);
    EditVolume = MakeReadOut(PanelVolume, "EditVolume", {266, 8, 36, 21}, "1");
    LabelVolumeAngle = MakeLabel(PanelVolume, "LabelVolumeAngle", "Angle:", {90, 42, 70, 17});
    // Covers 0 to 360 in steps of 5 and starts at 45; CSpinEditVolumeAngleChange and
    // ShapeVolumeAngleMouseUp keep it and the VolumePicker beside it in step.
    CSpinEditVolumeAngle = Make<QSpinBox>(PanelVolume, "CSpinEditVolumeAngle", {160, 38, 64, 24});
    CSpinEditVolumeAngle->setRange(0, 360);
    CSpinEditVolumeAngle->setSingleStep(5);
    CSpinEditVolumeAngle->setValue(45);
    ShapeVolumeAngle = new VolumePicker(PanelVolume);
    ShapeVolumeAngle->setObjectName("ShapeVolumeAngle");
    ShapeVolumeAngle->move(320, 2);
    ShapeVolumeAngle->setAccessibleName("Direction");
    ShapeVolumeAngle->setToolTip("Direction");
    LabelVolume->setBuddy(TrackBarVolume);
    LabelVolumeAngle->setBuddy(CSpinEditVolumeAngle);

    CheckBoxShadow = Make<QCheckBox>(TabSheetShadow, "CheckBoxShadow", {6, 8, 94, 20});
    CheckBoxShadow->setText("enable");
    PanelShadow = effectPanel(TabSheetShadow, "PanelShadow");
    ButtonShadowColor = MakeButton(PanelShadow, "ButtonShadowColor", "Color", {0, 6, 80, 25});
    // Builds one shadow row at x = left: a label, a read-out starting at "3", and a SpinButton 42
    // pixels to its right; the three rows are 90 pixels apart.
    auto shadowBox = [this](const char* label, const char* edit, const char* spin, const QString& caption,
                            int left, QLabel*& l, QLineEdit*& e, SpinButton*& s) {
        l = MakeLabel(PanelShadow, label, caption, {left, 10, 70, 17});
        e = MakeReadOut(PanelShadow, edit, {left, 30, 40, 21}, "3");
        // Unlike the other read-outs, these are enabled but read-only, so they can take focus and
        // sit in the tab order while the user still cannot type into them.
        e->setEnabled(true);
        e->setReadOnly(true);
        s = new SpinButton(PanelShadow, spin, {left + 42, 30, 18, 21});
        l->setBuddy(e);
    };
    shadowBox("LabelShadowOffsetX", "EditShadowOffsetX", "SpinButtonShadowOffsetX", "Offset X:", 90,
              LabelShadowOffsetX, EditShadowOffsetX, SpinButtonShadowOffsetX);
    shadowBox("LabelShadowOffsetY", "EditShadowOffsetY", "SpinButtonShadowOffsetY", "Offset Y:", 180,
              LabelShadowOffsetY, EditShadowOffsetY, SpinButtonShadowOffsetY);
    shadowBox("LabelShadowRadius", "EditShadowRadius", "SpinButtonShadowRadius", "Radius:", 270,
              LabelShadowRadius, EditShadowRadius, SpinButtonShadowRadius);
}

void EditorDialog::ConnectHandlers() {
    // Handlers with no argument go through this helper and Guarded; handlers that take the
    // signal's argument call widgets::ErrorHook::Run themselves.
    auto on = [this](auto* sender, auto signal, auto handler) {
        connect(sender, signal, this, Guarded(this, handler));
    };
    // The worker's results arrive here with no hook around them; ShowRendered shows a render error
    // itself, in LabelRenderError.
    connect(renderer_, &RenderWorker::Rendered, this, [this] { ShowRendered(); });
    connect(RadioText, &QRadioButton::clicked, this, Guarded(this, [this] { RadioGroupTypeClick(0); }));
    connect(RadioImage, &QRadioButton::clicked, this, Guarded(this, [this] { RadioGroupTypeClick(1); }));
    on(ButtonOpenImage, &QPushButton::clicked, [this] { ButtonOpenImageClick(); });
    // The name box has no handler of its own; the state follows it for OK and for error texts.
    connect(EditMarkName, &QLineEdit::textChanged, this,
            [this](const QString& name) { State.controls.EditMarkName = name.toStdString(); });
    // textEdited fires for the user's edits and not for setText, so ShowState and
    // ComboBoxInsertInfoChange can set the text without causing a second render.
    connect(EditText, &QLineEdit::textEdited, this,
            [this](const QString& text) { widgets::ErrorHook::Run(this, [&] { EditTextChange(text); }); });
    // i is captured by value, so each anchor button reports its own index.
    for (int i = 0; i < 9; ++i) on(AnchorButtons[i], &QPushButton::clicked, [this, i] { AnchorClick(i); });
    on(CSpinButtonOffsetX->Up, &QToolButton::clicked, [this] { CSpinButtonOffsetXUpClick(); });
    on(CSpinButtonOffsetX->Down, &QToolButton::clicked, [this] { CSpinButtonOffsetXDownClick(); });
    on(CSpinButtonOffsetY->Up, &QToolButton::clicked, [this] { CSpinButtonOffsetYUpClick(); });
    on(CSpinButtonOffsetY->Down, &QToolButton::clicked, [this] { CSpinButtonOffsetYDownClick(); });
    on(CSpinButtonHSpace->Up, &QToolButton::clicked, [this] { CSpinButtonHSpaceUpClick(); });
    on(CSpinButtonHSpace->Down, &QToolButton::clicked, [this] { CSpinButtonHSpaceDownClick(); });
    on(CSpinButtonVSpace->Up, &QToolButton::clicked, [this] { CSpinButtonVSpaceUpClick(); });
    on(CSpinButtonVSpace->Down, &QToolButton::clicked, [this] { CSpinButtonVSpaceDownClick(); });
    // As with the text box, only typing reaches these handlers; the setText calls in GapStep and
    // ShowState do not.
    connect(EditHSpace, &QLineEdit::textEdited, this,
            [this](const QString& text) { widgets::ErrorHook::Run(this, [&] { EditHSpaceChange(text); }); });
    connect(EditVSpace, &QLineEdit::textEdited, this,
            [this](const QString& text) { widgets::ErrorHook::Run(this, [&] { EditVSpaceChange(text); }); });
    // clicked comes only from the user and not from setChecked, so PageControlPositionChange,
    // which unchecks the box itself, calls CheckBoxAutoFitClick by hand.
    connect(CheckBoxAutoFit, &QCheckBox::clicked, this,
            [this](bool checked) { widgets::ErrorHook::Run(this, [&] { CheckBoxAutoFitClick(checked); }); });
    // A page chosen by click or by keyboard (arrow keys on the tabs, Ctrl+Tab).
    connect(PageControlPosition, &QTabWidget::currentChanged, this, [this](int page) {
        // currentChanged also fires for setCurrentIndex; ShowState blocks it, and this check skips
        // the page the state already holds. -1 arrives when no tab is current.
        if (page >= 0 && page != State.controls.PositionPage)
            widgets::ErrorHook::Run(this, [&] { PageControlPositionChange(page); });
    });
    on(ButtonRotate90, &QPushButton::clicked, [this] { ButtonRotate90Click(); });
    on(Button180, &QPushButton::clicked, [this] { Button180Click(); });
    on(ButtonRotate270, &QPushButton::clicked, [this] { ButtonRotate270Click(); });
    on(ButtonRotateFree, &QPushButton::clicked, [this] { ButtonRotateFreeClick(); });
    on(ButtonFlipH, &QPushButton::clicked, [this] { ButtonFlipHClick(); });
    on(ButtonFlipV, &QPushButton::clicked, [this] { ButtonFlipVClick(); });
    // Program moves of the sliders are made with their signals blocked, so these see the user's only.
    connect(TrackBarRotation, &QSlider::valueChanged, this,
            [this](int v) { widgets::ErrorHook::Run(this, [&] { TrackBarRotationChange(v); }); });
    on(ButtonFit, &QPushButton::clicked, [this] { ButtonFitClick(); });
    on(ButtonActual, &QPushButton::clicked, [this] { ButtonActualClick(); });
    on(ButtonZoomIn, &QPushButton::clicked, [this] { ButtonZoomInClick(); });
    on(ButtonZoomOut, &QPushButton::clicked, [this] { ButtonZoomOutClick(); });
    on(ButtonFont, &QPushButton::clicked, [this] { ButtonFontClick(); });
    on(ButtonFontColor, &QPushButton::clicked, [this] { ButtonFontColorClick(); });
    on(ButtonBrushColor, &QPushButton::clicked, [this] { ButtonBrushColorClick(); });
    connect(CheckBoxBackground, &QCheckBox::clicked, this, [this](bool checked) {
        widgets::ErrorHook::Run(this, [&] { CheckBoxBackgroundClick(checked); });
    });
    // activated fires whenever the user picks an item, even the one already shown, so the same
    // field can be inserted twice in a row.
    connect(ComboBoxInsertInfo, &QComboBox::activated, this,
            [this](int i) { widgets::ErrorHook::Run(this, [&] { ComboBoxInsertInfoChange(i); }); });
    connect(TrackBarOpacity, &QSlider::valueChanged, this,
            [this](int v) { widgets::ErrorHook::Run(this, [&] { TrackBarOpacityChange(v); }); });
    connect(CheckBoxOutline, &QCheckBox::clicked, this,
            [this](bool checked) { widgets::ErrorHook::Run(this, [&] { CheckBoxOutlineClick(checked); }); });
    connect(CheckBoxVolume, &QCheckBox::clicked, this,
            [this](bool checked) { widgets::ErrorHook::Run(this, [&] { CheckBoxVolumeClick(checked); }); });
    connect(CheckBoxShadow, &QCheckBox::clicked, this,
            [this](bool checked) { widgets::ErrorHook::Run(this, [&] { CheckBoxShadowClick(checked); }); });
    on(ButtonOutlineColor, &QPushButton::clicked, [this] { ButtonOutlineColorClick(); });
    on(ButtonVolumeColor, &QPushButton::clicked, [this] { ButtonVolumeColorClick(); });
    on(ButtonShadowColor, &QPushButton::clicked, [this] { ButtonShadowColorClick(); });
    connect(TrackBarOutline, &QSlider::valueChanged, this,
            [this](int v) { widgets::ErrorHook::Run(this, [&] { TrackBarOutlineChange(v); }); });
    connect(TrackBarVolume, &QSlider::valueChanged, this,
            [this](int v) { widgets::ErrorHook::Run(this, [&] { TrackBarVolumeChange(v); }); });
    // valueChanged also fires for setValue; ShapeVolumeAngleMouseUp relies on this to render
    // through CSpinEditVolumeAngleChange, and ShowState blocks it.
    connect(CSpinEditVolumeAngle, &QSpinBox::valueChanged, this,
            [this](int v) { widgets::ErrorHook::Run(this, [&] { CSpinEditVolumeAngleChange(v); }); });
    connect(ShapeVolumeAngle, &VolumePicker::AngleReleased, this,
            [this](int a) { widgets::ErrorHook::Run(this, [&] { ShapeVolumeAngleMouseUp(a); }); });
    on(SpinButtonShadowOffsetX->Up, &QToolButton::clicked, [this] { SpinButtonShadowOffsetXUpClick(); });
    on(SpinButtonShadowOffsetX->Down, &QToolButton::clicked, [this] { SpinButtonShadowOffsetXDownClick(); });
    on(SpinButtonShadowOffsetY->Up, &QToolButton::clicked, [this] { SpinButtonShadowOffsetYUpClick(); });
    on(SpinButtonShadowOffsetY->Down, &QToolButton::clicked, [this] { SpinButtonShadowOffsetYDownClick(); });
    on(SpinButtonShadowRadius->Up, &QToolButton::clicked, [this] { SpinButtonShadowRadiusUpClick(); });
    on(SpinButtonShadowRadius->Down, &QToolButton::clicked, [this] { SpinButtonShadowRadiusDownClick(); });
    on(ButtonOk, &QPushButton::clicked, [this] { ButtonOkClick(); });
    on(ButtonCancel, &QPushButton::clicked, [this] { ButtonCancelClick(); });
}

void EditorDialog::BindLanguage(i18n::Language& l) {
    // A tab caption has no widget of its own to bind, so each gets a getter and a setter on its
    // index; the indexes follow the addTab order in CreateControls.
    auto tab = [&l](const char* key, QTabWidget& pages, int index) {
        l.Bind(
            key, [&pages, index] { return pages.tabText(index); },
            [&pages, index](const QString& text) { pages.setTabText(index, text); });
    };
    l.BindTitle("FormAddMark->Caption", *this);
    l.BindCaption("FormAddMark->LabelMarkName->Caption", *LabelMarkName);
    l.BindCaption("FormAddMark->GroupBoxPosition->Caption", *GroupBoxPosition);
    tab("FormAddMark->TabSheet1->Caption", *PageControlPosition, 0);
    l.BindCaption("FormAddMark->LabelOffsetX->Caption", *LabelOffsetX);
    l.BindCaption("FormAddMark->LabelOffsetY->Caption", *LabelOffsetY);
    l.BindCaption("FormAddMark->CheckBoxAutoFit->Caption", *CheckBoxAutoFit);
    tab("FormAddMark->TabSheet2->Caption", *PageControlPosition, 1);
    l.BindCaption("FormAddMark->LabelHSpace->Caption", *LabelHSpace);
    l.BindCaption("FormAddMark->LabelVSpace->Caption", *LabelVSpace);
    l.BindCaption("FormAddMark->GroupBoxRotation->Caption", *GroupBoxRotation);
    l.BindCaption("FormAddMark->ButtonFlipH->Caption", *ButtonFlipH);
    l.BindCaption("FormAddMark->ButtonFlipV->Caption", *ButtonFlipV);
    l.BindCaption("FormAddMark->ButtonRotateFree->Caption", *ButtonRotateFree);
    l.BindCaption("FormAddMark->RadioGroupType->Caption", *RadioGroupType);
    l.BindCaption("FormAddMark->RadioGroupType->Items->Strings[0]", *RadioText);
    l.BindCaption("FormAddMark->RadioGroupType->Items->Strings[1]", *RadioImage);
    l.BindText("FormAddMark->EditMarkName->Text", *EditMarkName);
    l.BindCaption("FormAddMark->GroupBoxView->Caption", *GroupBoxView);
    l.BindCaption("FormAddMark->ButtonFit->Caption", *ButtonFit);
    l.BindCaption("FormAddMark->ButtonActual->Caption", *ButtonActual);
    l.BindCaption("FormAddMark->ButtonZoomIn->Caption", *ButtonZoomIn);
    l.BindCaption("FormAddMark->ButtonZoomOut->Caption", *ButtonZoomOut);
    l.BindCaption("FormAddMark->ButtonOpenImage->Caption", *ButtonOpenImage);
    l.BindCaption("FormAddMark->GroupBoxTextSettings->Caption", *GroupBoxTextSettings);
    tab("FormAddMark->TabSheetGeneral->Caption", *PageControlOptions, 0);
    l.BindCaption("FormAddMark->LabelTextOpacity->Caption", *LabelTextOpacity);
    l.BindCaption("FormAddMark->ButtonFont->Caption", *ButtonFont);
    l.BindCaption("FormAddMark->ButtonFontColor->Caption", *ButtonFontColor);
    l.BindCaption("FormAddMark->CheckBoxBackground->Caption", *CheckBoxBackground);
    l.BindCaption("FormAddMark->ButtonBrushColor->Caption", *ButtonBrushColor);
    // Item i of the combo takes the key Strings[i], for i from 0 to 5.
    for (int i = 0; i < 6; ++i) {
        const std::string key = "FormAddMark->ComboBoxInsertInfo->Items->Strings[" + std::to_string(i) + "]";
        l.BindItem(key, *ComboBoxInsertInfo, i);
    }
    tab("FormAddMark->TabSheetOutline->Caption", *PageControlOptions, 1);
    l.BindCaption("FormAddMark->LabelOutline->Caption", *LabelOutline);
    l.BindCaption("FormAddMark->ButtonOutlineColor->Caption", *ButtonOutlineColor);
    l.BindCaption("FormAddMark->CheckBoxOutline->Caption", *CheckBoxOutline);
    tab("FormAddMark->TabSheetVolume->Caption", *PageControlOptions, 2);
    l.BindCaption("FormAddMark->LabelVolume->Caption", *LabelVolume);
    l.BindCaption("FormAddMark->LabelVolumeAngle->Caption", *LabelVolumeAngle);
    l.BindCaption("FormAddMark->ButtonVolumeColor->Caption", *ButtonVolumeColor);
    l.BindCaption("FormAddMark->CheckBoxVolume->Caption", *CheckBoxVolume);
    tab("FormAddMark->TabSheetShadow->Caption", *PageControlOptions, 3);
    l.BindCaption("FormAddMark->LabelShadowOffsetX->Caption", *LabelShadowOffsetX);
    l.BindCaption("FormAddMark->LabelShadowOffsetY->Caption", *LabelShadowOffsetY);
    l.BindCaption("FormAddMark->LabelShadowRadius->Caption", *LabelShadowRadius);
    l.BindCaption("FormAddMark->ButtonShadowColor->Caption", *ButtonShadowColor);
    l.BindCaption("FormAddMark->CheckBoxShadow->Caption", *CheckBoxShadow);
    l.BindCaption("FormAddMark->ButtonCancel->Caption", *ButtonCancel);
    // Names of controls whose captions do not say what they do.
    static constexpr const char* kAnchorKeys[9] = {
        "FormAddMark->ButtonLeftUp->Hint",   "FormAddMark->ButtonUp->Hint",
        "FormAddMark->ButtonRightUp->Hint",  "FormAddMark->ButtonLeft->Hint",
        "FormAddMark->ButtonCenter->Hint",   "FormAddMark->ButtonRight->Hint",
        "FormAddMark->ButtonLeftDown->Hint", "FormAddMark->ButtonDown->Hint",
        "FormAddMark->ButtonRightDown->Hint"};
    // kAnchorKeys[i] goes with AnchorButtons[i], in the order of kAnchorNames.
    for (int i = 0; i < 9; ++i) l.BindName(kAnchorKeys[i], *AnchorButtons[i]);
    l.BindName("FormAddMark->ButtonRotate90->Hint", *ButtonRotate90);
    l.BindName("FormAddMark->Button180->Hint", *Button180);
    l.BindName("FormAddMark->ButtonRotate270->Hint", *ButtonRotate270);
    l.BindName("FormAddMark->EditText->Hint", *EditText);
    l.BindName("FormAddMark->ShapeVolumeAngle->Hint", *ShapeVolumeAngle);
    // These strings belong to no control: ButtonRotateFreeClick, ButtonOpenImageClick and
    // NameControls read them.
    l.BindText("StringFreeRotation", FreeRotationCaption);
    l.BindText("StringEnterAngle", FreeRotationPrompt);
    l.BindText("StringOpenPicture", OpenImageTitle);
    l.BindText("StringStepUp", StepUpName);
    l.BindText("StringStepDown", StepDownName);
    // Runs NameControls again after each language is applied, so the names built from translated
    // labels and step texts follow the new language.
    l.AfterApply([this] { NameControls(); });
}

void EditorDialog::SetTabOrder() {
    // As the window reads: the view, the right panel from the top, the settings, the text, Ok.
    const std::vector<QWidget*> order = {ImageDraw,
                                         RadioText,
                                         RadioImage,
                                         EditMarkName,
                                         ButtonOpenImage,
                                         PageControlPosition,
                                         AnchorButtons[0],
                                         AnchorButtons[1],
                                         AnchorButtons[2],
                                         AnchorButtons[3],
                                         AnchorButtons[4],
                                         AnchorButtons[5],
                                         AnchorButtons[6],
                                         AnchorButtons[7],
                                         AnchorButtons[8],
                                         CSpinButtonOffsetX,
                                         CSpinButtonOffsetY,
                                         CheckBoxAutoFit,
                                         EditHSpace,
                                         CSpinButtonHSpace,
                                         EditVSpace,
                                         CSpinButtonVSpace,
                                         ButtonRotateFree,
                                         ButtonRotate90,
                                         Button180,
                                         ButtonRotate270,
                                         ButtonFlipH,
                                         ButtonFlipV,
                                         TrackBarRotation,
                                         ButtonFit,
                                         ButtonActual,
                                         ButtonZoomIn,
                                         ButtonZoomOut,
                                         PageControlOptions,
                                         ButtonFont,
                                         ButtonFontColor,
                                         CheckBoxBackground,
                                         ButtonBrushColor,
                                         ComboBoxInsertInfo,
                                         TrackBarOpacity,
                                         CheckBoxOutline,
                                         ButtonOutlineColor,
                                         TrackBarOutline,
                                         CheckBoxVolume,
                                         ButtonVolumeColor,
                                         TrackBarVolume,
                                         CSpinEditVolumeAngle,
                                         ShapeVolumeAngle,
                                         CheckBoxShadow,
                                         ButtonShadowColor,
                                         EditShadowOffsetX,
                                         SpinButtonShadowOffsetX,
                                         EditShadowOffsetY,
                                         SpinButtonShadowOffsetY,
                                         EditShadowRadius,
                                         SpinButtonShadowRadius,
                                         EditText,
                                         ButtonOk,
                                         ButtonCancel};
    // Chains neighbours pairwise, setTabOrder(a, b) and then (b, c), so a new control joins by
    // being inserted at its reading position in the list. The disabled read-outs are absent, since
    // they take no focus.
    for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

void EditorDialog::NameControls() {
    ImageDraw->setAccessibleName(GroupBoxView->title());  // the group of its zoom buttons
    // Read-outs beside a slider whose label names the slider.
    widgets::NameAfter(*EditOpacity, *LabelTextOpacity);
    widgets::NameAfter(*EditOutline, *LabelOutline);
    widgets::NameAfter(*EditVolume, *LabelVolume);
    // A step pair is named after its row; its buttons say which way they step.
    const std::pair<SpinButton*, QLabel*> steps[] = {{CSpinButtonOffsetX, LabelOffsetX},
                                                     {CSpinButtonOffsetY, LabelOffsetY},
                                                     {CSpinButtonHSpace, LabelHSpace},
                                                     {CSpinButtonVSpace, LabelVSpace},
                                                     {SpinButtonShadowOffsetX, LabelShadowOffsetX},
                                                     {SpinButtonShadowOffsetY, LabelShadowOffsetY},
                                                     {SpinButtonShadowRadius, LabelShadowRadius}};
    for (auto [spin, label] : steps) {
        widgets::NameAfter(*spin, *label);
        // The row name comes from what NameAfter left on the pair, with the colon dropped: "Offset
        // X:" gives "Offset X". A step text holding %1 gets the row put in ("%1 up" becomes
        // "Offset X up"); a text without %1 is used as it is.
        QString row = spin->accessibleName().trimmed();
        if (row.endsWith(':')) row = row.chopped(1).trimmed();
        spin->Up->setAccessibleName(StepUpName.contains("%1") ? StepUpName.arg(row) : StepUpName);
        spin->Down->setAccessibleName(StepDownName.contains("%1") ? StepDownName.arg(row) : StepDownName);
    }
}

// Must run before each showing, since it fixes the list, the edited index and the preview the
// renderer draws on; State.Mode must already be set, because the choice of layer reads it.
void EditorDialog::Prepare(marks::MarksList& list, std::size_t editIndex, const LayerStack& preview,
                           marks::InsertInputs inputs, QString caption) {
    list_ = &list;
    editIndex_ = editIndex;
    // Every request made so far belongs to earlier openings; ShowRendered drops any result whose
    // id is at or below this mark.
    staleUpTo_ = renderer_->LastRequested();
    auto shown = std::make_shared<LayerStack>(preview);
    // In Edit mode, list index editIndex lives at layer editIndex + 1; for example, index 2 uses
    // layer 3 when the preview has at least 4 layers.
    if (State.Mode == "Edit" && editIndex + 1 < shown->Count()) {
        editLayer_ = editIndex + 1;
    } else {
        // A new watermark draws on top; a preview that lacks the edited one's layer gets it.
        editLayer_ = shown->Add();
    }
    // Until the first render the edited watermark shows nothing.
    (*shown)[editLayer_] = Layer{};
    shown_ = std::move(shown);
    // opened_ keeps the stack as it was opened, and every render request starts from it; shown_
    // moves on with each render result.
    opened_ = shown_;
    // Counts openings; it is sent with every request in RenderLayer.
    ++opening_;
    inputs_ = std::move(inputs);
    caption_ = std::move(caption);
    // The image size is the base bitmap's, and it is sent with every request.
    State.render.ImageWidth = preview.Base().bitmap.Width();
    State.render.ImageHeight = preview.Base().bitmap.Height();
}

void EditorDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A show made by the program refits the dialog to the screen; a show from the window system,
    // such as restoring a minimized window, does not.
    if (!event->spontaneous()) widgets::FitToScreen(*this);
    widgets::ErrorHook::Run(this, [this] { FormShow(); });
}

void EditorDialog::FormShow() {
    if (!list_) return;  // shown without a caller: nothing to edit
    ImageDraw->SetStack(shown_);
    ImageDraw->SetFitMode(widgets::LayerView::FitMode::Fit);
    widgets::DescribeImage(*ImageDraw, QString::fromStdString(inputs_.selectedName),
                           QSize(State.render.ImageWidth, State.render.ImageHeight));
    EditText->setFocus();  // typing the text is what an opening is for
    LabelRenderError->hide();
    {
        // Each opening starts the combo at item 0; the blocker keeps that change from reaching any
        // handler.
        const QSignalBlocker quiet(ComboBoxInsertInfo);
        ComboBoxInsertInfo->setCurrentIndex(0);
    }
    // Whatever stops the opening half-way (a gap box that holds no number), the controls show
    // what the state holds and the view what it renders.
    struct ShowAnyway {
        EditorDialog& dialog;
        // Runs on return and also while an exception unwinds, so ShowState and RenderLayer follow
        // the loading below even when it stops part-way.
        ~ShowAnyway() {
            dialog.ShowState();
            dialog.RenderLayer();
        }
    } showAnyway{*this};
    // In Add mode the boxes still hold what the last opening left, so their texts and the opacity
    // are copied into the state before SetNewWatermarkDefaults runs.
    if (State.Mode == "Add") {
        State.controls.EditHSpace = EditHSpace->text().toStdString();
        State.controls.EditVSpace = EditVSpace->text().toStdString();
        State.controls.EditShadowOffsetX = EditShadowOffsetX->text().toStdString();
        State.controls.EditShadowOffsetY = EditShadowOffsetY->text().toStdString();
        State.controls.EditShadowRadius = EditShadowRadius->text().toStdString();
        State.controls.EditOffsetX = EditOffsetX->text().toStdString();
        State.controls.EditOffsetY = EditOffsetY->text().toStdString();
        State.controls.TrackBarOpacity = TrackBarOpacity->value();
        marks::SetNewWatermarkDefaults(State, list_->size(), caption_.toStdString());
        // The font dialog's face and style carry over; its working font follows them.
        State.render.WorkFont.face = marks::LogFontFace(State.controls.FontDialog.face);
        State.render.WorkFont.weight = State.controls.FontDialog.bold ? 700 : 400;
        State.render.WorkFont.italic = State.controls.FontDialog.italic;
    } else {
        marks::LoadMark(State, list_->at(editIndex_));
    }
    // Auto fit belongs to the watermark: switching it off gives back this watermark's size, not
    // one saved while another was edited.
    if (State.controls.AutoFit) State.SavedFontSize = text::HeightToPoints(State.controls.FontDialog.height);
}

// Copies State into the controls. The blockers silence the signals that fire on program changes
// (slider and spin values, the tab change, the auto-fit box), so nothing renders or writes back
// here; they lift when the function returns.
void EditorDialog::ShowState() {
    const marks::EditorControls& c = State.controls;
    const marks::RenderState& r = State.render;
    const QSignalBlocker b1(TrackBarRotation), b2(TrackBarOpacity), b3(TrackBarOutline), b4(TrackBarVolume),
        b5(CSpinEditVolumeAngle), b6(PageControlPosition), b7(CheckBoxAutoFit);
    (c.TypeIndex == 1 ? RadioImage : RadioText)->setChecked(true);
    ButtonOpenImage->setEnabled(c.TypeIndex == 1);
    // This setText fires textChanged, which writes the same name back into State.
    EditMarkName->setText(QString::fromStdString(c.EditMarkName));
    EditText->setText(QString::fromStdString(c.EditText));
    PageControlPosition->setCurrentIndex(c.PositionPage);
    // The options page is restored only when adding; when editing, the page the user last looked
    // at stays.
    if (State.Mode == "Add") PageControlOptions->setCurrentIndex(c.OptionsPage);
    CheckBoxAutoFit->setChecked(c.AutoFit);
    EditOffsetX->setText(QString::fromStdString(c.EditOffsetX));
    EditOffsetY->setText(QString::fromStdString(c.EditOffsetY));
    EditHSpace->setText(QString::fromStdString(c.EditHSpace));
    EditVSpace->setText(QString::fromStdString(c.EditVSpace));
    // The slider and the rotation read-out come from separate fields, because a freely typed angle
    // can lie outside the slider's range.
    TrackBarRotation->setValue(c.TrackBarRotation);
    EditRotation->setText(QString::fromStdString(c.EditRotation));
    CheckBoxBackground->setChecked(c.BackgroundBox);
    TrackBarOpacity->setValue(c.TrackBarOpacity);
    EditOpacity->setText(QString::number(c.EditOpacity));
    // The effect check boxes and the size read-outs come from the render state; the sliders come
    // from the control state.
    CheckBoxOutline->setChecked(r.Outline);
    TrackBarOutline->setValue(c.TrackBarOutline);
    EditOutline->setText(QString::number(r.OutlineSize));
    CheckBoxVolume->setChecked(r.Volume);
    TrackBarVolume->setValue(c.TrackBarVolume);
    EditVolume->setText(QString::number(r.VolumeSize));
    CSpinEditVolumeAngle->setValue(c.SpinEditVolumeAngle);
    ShapeVolumeAngle->SetAngle(r.VolumeAngle);
    CheckBoxShadow->setChecked(r.Shadow);
    EditShadowOffsetX->setText(QString::number(r.ShadowOffsetX));
    EditShadowOffsetY->setText(QString::number(r.ShadowOffsetY));
    EditShadowRadius->setText(QString::number(r.ShadowRadius));
    // Runs last so the panels follow the effect check boxes set above.
    ShowEffectPanels();
}

void EditorDialog::ShowEffectPanels() {
    PanelOutline->setEnabled(State.render.Outline);
    PanelVolume->setEnabled(State.render.Volume);
    PanelShadow->setEnabled(State.render.Shadow);
    // The value boxes only display.
    EditOutline->setEnabled(false);
    EditVolume->setEnabled(false);
}

// In Edit mode StoreMark writes over a copy of the stored mark, so any field it does not set keeps
// its stored value; otherwise it starts from a default Marks. The bounds check keeps a bad index
// from being read.
marks::Marks EditorDialog::Snapshot() const {
    marks::Marks mark;
    if (State.Mode == "Edit" && list_ && editIndex_ < list_->size()) mark = (*list_)[editIndex_];
    marks::StoreMark(State, mark);
    return mark;
}

void EditorDialog::RenderLayer() {
    // An Image watermark with no picture chosen sends no request.
    if (State.controls.TypeIndex == 1 && State.render.PictureView.path.empty()) {
        // A picture watermark before a picture was chosen draws nothing.
        if (shown_ && editLayer_ < shown_->Count() && !(*shown_)[editLayer_].bitmap.Empty()) {
            auto cleared = std::make_shared<LayerStack>(*shown_);
            (*cleared)[editLayer_] = Layer{};
            shown_ = std::move(cleared);
            ImageDraw->UpdateLayer(shown_, editLayer_);
        }
        return;
    }
    // Each request carries a fresh snapshot of the watermark, the image size, the stack as opened,
    // the layer to draw, the opening counter and the view's device scale; the result comes back
    // through Rendered to ShowRendered.
    renderer_->Request(Snapshot(), State.render.ImageWidth, State.render.ImageHeight, opened_, editLayer_,
                       opening_, ImageDraw->DeviceScaleFor(ImageDraw->ImageSize()));
}

void EditorDialog::ShowRendered() {
    const RenderResult& result = renderer_->Latest();
    // Example: Prepare set staleUpTo_ to 7; a result with id 7 came from an earlier opening and is
    // dropped, while one with id 8 is shown.
    if (result.id <= staleUpTo_) return;  // drawn over the photo of an earlier opening
    // On an error the message is shown, and the view keeps its last image and the state its last
    // layer position.
    if (!result.error.isEmpty()) {
        LabelRenderError->setText(result.error);
        LabelRenderError->show();
        return;
    }
    LabelRenderError->hide();
    // A good result hides the error, stores where the layer was placed, and becomes the stack the
    // view shows.
    State.render.LayerPosX = result.layer().x;
    State.render.LayerPosY = result.layer().y;
    shown_ = result.stack;
    ImageDraw->UpdateLayer(shown_, result.index, &result.display);
}

void EditorDialog::ButtonOkClick() {
    if (!list_) return;
    // If this throws, accept is never reached and the dialog stays open with its state.
    marks::ButtonOkClick(State, *list_, editIndex_);
    accept();
}

void EditorDialog::ButtonCancelClick() {
    reject();
}

void EditorDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Room for the scroll bar beside the panel when it does not fit.
    const int bar =
        PanelScroll->height() < kPanelHeight ? PanelScroll->verticalScrollBar()->sizeHint().width() : 0;
    PanelScroll->setFixedWidth(kPanelWidth + bar);
    // FormResize refits the view, so each resize replaces a zoom chosen earlier with fit mode.
    FormResize();
}

void EditorDialog::FormResize() {
    ButtonFitClick();
}

void EditorDialog::RadioGroupTypeClick(int index) {
    // The list size goes to SetWatermarkType along with the type; the name it leaves in State is
    // shown in the name box, whose textChanged handler copies it back.
    marks::SetWatermarkType(State, index, list_ ? list_->size() : 0);
    EditMarkName->setText(QString::fromStdString(State.controls.EditMarkName));
    ButtonOpenImage->setEnabled(index == 1);
    RenderLayer();
}

QString EditorDialog::PictureFilter() const {
    return widgets::ReadableImagesFilter();
}

void EditorDialog::ButtonOpenImageClick() {
    // Cancel returns nothing and leaves the picture as it was; the dialog opens in libraryFolder_.
    const auto chosen = dialogs_.OpenFile(this, OpenImageTitle, libraryFolder_, PictureFilter());
    if (!chosen) return;
    // An unreadable file throws here; the previous picture stays and the hook tells the user.
    State.render.LoadPicture(chosen->toStdString());
    RenderLayer();
}

void EditorDialog::EditTextChange(const QString& text) {
    State.controls.EditText = text.toStdString();
    RenderLayer();
}

void EditorDialog::AnchorClick(int index) {
    State.render.Position = marks::kPositions[index];
    RenderLayer();
}

// Example: the box shows "10" and step is -1, so offset becomes 9, the box and the matching state
// string read "9", and layerPos drops by 1. A box holding no number throws from BoxInteger before
// anything changes.
void EditorDialog::OffsetStep(QLineEdit* box, int& offset, int& layerPos, int step) {
    // The step applies to the number the box shows.
    offset = BoxInteger(*box) + step;
    box->setText(QString::number(offset));
    (box == EditOffsetX ? State.controls.EditOffsetX : State.controls.EditOffsetY) =
        box->text().toStdString();
    layerPos += step;
    RenderLayer();
}

// Steps from the stored gap and not from the box text: with a gap of 10 and a box left at "-", a
// step of 1 shows "11".
void EditorDialog::GapStep(QLineEdit* box, int& gap, int step) {
    gap += step;
    box->setText(QString::number(gap));
    RenderLayer();
}

void EditorDialog::GapTyped(const QString& text, int& gap) {
    // Half-typed text ("", "-") leaves the gap as it was until it is a number.
    const auto value = ini::ParseInteger(text.toStdString());
    if (!value) return;
    gap = *value;
    RenderLayer();
}

// Steps the value held in State and shows it; the read-only box is never parsed back.
void EditorDialog::ShadowStep(QLineEdit* box, int& value, int step) {
    value += step;
    box->setText(QString::number(value));
    RenderLayer();
}

// Checking stores the current font height in points; unchecking turns that saved size back into a
// height for both the dialog font and the working font.
void EditorDialog::CheckBoxAutoFitClick(bool checked) {
    marks::DialogFont& font = State.controls.FontDialog;
    if (checked) {
        State.SavedFontSize = text::HeightToPoints(font.height);
    } else {
        font.height = text::PointsToHeight(State.SavedFontSize);
        State.render.WorkFont.height = font.height;
    }
    State.controls.AutoFit = checked;
    RenderLayer();
}

void EditorDialog::PageControlPositionChange(int page) {
    // The box's clicked signal does not fire for setChecked, so the handler is called by hand and
    // restores the saved font size before the page changes.
    if (CheckBoxAutoFit->isChecked()) {
        CheckBoxAutoFit->setChecked(false);
        CheckBoxAutoFitClick(false);
    }
    // When reached from the tab signal, this page is already current, so the call changes nothing.
    PageControlPosition->setCurrentIndex(page);
    State.controls.PositionPage = page;
    RenderLayer();
}

// Adds to the angle without moving the slider or the read-out.
void EditorDialog::Turn(int degrees) {
    State.render.Angle += degrees;  // not reduced: 270 twice is 540
    RenderLayer();
}

void EditorDialog::ButtonRotateFreeClick() {
    State.AngleText = std::to_string(State.render.Angle);
    const auto typed = dialogs_.InputText(this, FreeRotationCaption, FreeRotationPrompt,
                                          QString::fromStdString(State.AngleText));
    if (!typed) return;
    const auto angle = ini::ParseInteger(typed->toStdString());
    if (!angle) return;  // not a number: nothing changes
    State.render.Angle = *angle;
    {
        // Moved by the program: the read-out keeps its text.
        const QSignalBlocker quiet(TrackBarRotation);
        // The slider covers only 0 to 360, so a typed 450 shows as 360 and -30 as 0 while the
        // angle keeps the typed value; blocking keeps TrackBarRotationChange from overwriting the
        // angle with the clamped one.
        TrackBarRotation->setValue(std::clamp(*angle, 0, 360));
    }
    // The state records the clamped slider position, not the typed angle.
    State.controls.TrackBarRotation = TrackBarRotation->value();
    RenderLayer();
}

void EditorDialog::TrackBarRotationChange(int position) {
    // A slider move sets the angle outright and drops any turns added before.
    State.render.Angle = position;
    State.controls.TrackBarRotation = position;
    EditRotation->setText(QString::number(position));
    State.controls.EditRotation = EditRotation->text().toStdString();
    RenderLayer();
}

void EditorDialog::ButtonFlipHClick() {
    State.render.FlipH = !State.render.FlipH;
    RenderLayer();
}

void EditorDialog::ButtonFlipVClick() {
    State.render.FlipV = !State.render.FlipV;
    RenderLayer();
}

void EditorDialog::ButtonFitClick() {
    ImageDraw->SetFitMode(widgets::LayerView::FitMode::Fit);
}

void EditorDialog::ButtonActualClick() {
    ImageDraw->SetZoom(100.0);
}

void EditorDialog::ButtonZoomInClick() {
    // Zoom moves in steps of 20, for example from 100 to 120.
    ImageDraw->SetZoom(ImageDraw->Zoom() + 20.0);
}

void EditorDialog::ButtonZoomOutClick() {
    ImageDraw->SetZoom(ImageDraw->Zoom() - 20.0);
}

void EditorDialog::ButtonFontClick() {
    // The open dialog applies every pick at once; Cancel takes back what it applied.
    const marks::DialogFont chosen = State.controls.FontDialog;
    const text::LogFont work = State.render.WorkFont;
    const int weight = State.render.FontWeight, italic = State.render.FontItalic;
    bool applied = false;
    const QFont shown = ToQFont(State.controls.FontDialog);
    // The substitute shown for a missing face keeps the watermark's own face name.
    const auto ownFace = [&](QFont pick) {
        if (pick.family() == shown.family()) pick.setFamily(QString::fromStdString(chosen.face));
        return pick;
    };
    // Runs for each pick the dialog applies while it is open; applied records that at least one
    // happened.
    const auto font = dialogs_.ChooseFont(this, shown, [&](const QFont& pick) {
        applied = true;
        FontDialog1Apply(ownFace(pick));
    });
    // An accepted font is applied once more; a cancel after live picks restores the saved values
    // and renders again; a cancel with no picks changes nothing.
    if (font) {
        FontDialog1Apply(ownFace(*font));
    } else if (applied) {
        State.controls.FontDialog = chosen;
        State.render.WorkFont = work;
        State.render.FontWeight = weight;
        State.render.FontItalic = italic;
        RenderLayer();
    }
}

void EditorDialog::FontDialog1Apply(const QFont& font) {
    marks::DialogFont& f = State.controls.FontDialog;
    f.face = font.family().toStdString();
    // A pixel size becomes a negative height; otherwise the point size is rounded first, so 11.5
    // points becomes 12 before PointsToHeight.
    f.height =
        font.pixelSize() > 0 ? -font.pixelSize() : text::PointsToHeight(int(std::lround(font.pointSizeF())));
    f.bold = font.bold();
    f.italic = font.italic();
    marks::RenderState& r = State.render;
    r.FontWeight = f.bold ? 1000 : 0;
    r.FontItalic = f.italic ? 1 : 0;
    r.WorkFont.face = marks::LogFontFace(f.face);
    r.WorkFont.height = f.height;
    r.WorkFont.width = 0;
    r.WorkFont.weight = f.bold ? 700 : 400;
    r.WorkFont.italic = f.italic;
    RenderLayer();
}

// Returns false and leaves colour unchanged when the picker is cancelled or gives an invalid
// colour. A pick becomes lastColor_, which every later picker opens on, across all five colour
// buttons.
bool EditorDialog::ChooseColor(Color& colour) {
    const auto chosen = dialogs_.ChooseColor(this, lastColor_);
    if (!chosen || !chosen->isValid()) return false;
    lastColor_ = *chosen;
    colour = FromQColor(*chosen);
    return true;
}

void EditorDialog::ButtonFontColorClick() {
    if (ChooseColor(State.render.FontColor)) RenderLayer();
}

void EditorDialog::ButtonBrushColorClick() {
    if (ChooseColor(State.render.BrushColor)) RenderLayer();
}

void EditorDialog::ButtonOutlineColorClick() {
    if (ChooseColor(State.render.OutlineColor)) RenderLayer();
}

void EditorDialog::ButtonVolumeColorClick() {
    if (ChooseColor(State.render.VolumeColor)) RenderLayer();
}

void EditorDialog::ButtonShadowColorClick() {
    if (ChooseColor(State.render.ShadowColor)) RenderLayer();
}

void EditorDialog::CheckBoxBackgroundClick(bool checked) {
    State.controls.BackgroundBox = checked;
    RenderLayer();
}

void EditorDialog::ComboBoxInsertInfoChange(int index) {
    State.InsertIndex = index;
    // The index is recorded first; item 0 and any index outside 1 to 5 insert nothing.
    if (index <= 0 || index > 5) return;
    // The value becomes fixed text: every image of a later run carries the same characters.
    State.InsertText = marks::InsertFieldValue(index, inputs_);
    // The value is appended after a space, so an empty text starts with a space. setText does not
    // fire textEdited, so the render is requested here.
    State.controls.EditText += " " + State.InsertText;
    EditText->setText(QString::fromStdString(State.controls.EditText));
    RenderLayer();
}

void EditorDialog::TrackBarOpacityChange(int position) {
    // The slider's percent goes into both control fields; the render state holds
    // marks::OpacityFromPercent of it.
    State.render.Opacity = marks::OpacityFromPercent(position);
    State.controls.TrackBarOpacity = position;
    State.controls.EditOpacity = position;
    EditOpacity->setText(QString::number(position));
    RenderLayer();
}

// Each effect check box switches its effect in the render state, enables or disables its panel
// through ShowEffectPanels, and renders again; the three handlers differ only in the field they
// set.
void EditorDialog::CheckBoxOutlineClick(bool checked) {
    State.render.Outline = checked;
    ShowEffectPanels();
    RenderLayer();
}

void EditorDialog::CheckBoxVolumeClick(bool checked) {
    State.render.Volume = checked;
    ShowEffectPanels();
    RenderLayer();
}

void EditorDialog::CheckBoxShadowClick(bool checked) {
    State.render.Shadow = checked;
    ShowEffectPanels();
    RenderLayer();
}

void EditorDialog::TrackBarOutlineChange(int position) {
    // The slider position is the size itself; it is stored in both states and shown in the
    // read-out.
    State.render.OutlineSize = position;
    State.controls.TrackBarOutline = position;
    EditOutline->setText(QString::number(position));
    RenderLayer();
}

void EditorDialog::TrackBarVolumeChange(int position) {
    State.render.VolumeSize = position;
    State.controls.TrackBarVolume = position;
    EditVolume->setText(QString::number(position));
    RenderLayer();
}

void EditorDialog::CSpinEditVolumeAngleChange(int value) {
    State.render.VolumeAngle = value;
    State.controls.SpinEditVolumeAngle = value;
    // Keeps the picker's direction in step with the spin box.
    ShapeVolumeAngle->SetAngle(value);
    RenderLayer();
}

void EditorDialog::ShapeVolumeAngleMouseUp(int angle) {
    State.render.VolumeAngle = angle;
    // A different value makes setValue fire valueChanged, and CSpinEditVolumeAngleChange renders,
    // so returning here avoids a second render. An equal value fires nothing, so the render
    // happens below. The spin box keeps values within 0 to 360.
    if (CSpinEditVolumeAngle->value() != angle) {
        CSpinEditVolumeAngle->setValue(angle);  // renders through its change handler
        return;
    }
    RenderLayer();
}

}  // namespace velmora::editor
