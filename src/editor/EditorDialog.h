#pragma once
// The watermark editor: a modal dialog over the core's EditorState. Its controls write into the
// state and ask for a render at once; the render runs in the background and the view shows the
// newest result. Created once with the main window and reused: what an opening does not reset
// (the boxes, the font dialog's face, the text colour) carries over to the next watermark.
// Handlers keep their documented names so that tests drive them as the user would.
#include <QColor>
#include <QDialog>
#include <array>
#include <cstddef>
#include <functional>
#include <memory>

#include "editor/RenderWorker.h"
#include "imaging/Layer.h"
#include "marks/Editor.h"
#include "marks/EditorState.h"

class QCheckBox;
class QComboBox;
class QFont;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSlider;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace velmora::widgets {
class Dialogs;
class LayerView;
}  // namespace velmora::widgets
namespace velmora::i18n {
class Language;
}

namespace velmora::editor {

class VolumePicker;

// An up/down pair of step buttons that repeat while held (first after 400 ms, then every 100).
// The pair takes the keyboard focus as one control: the Up and Down arrow keys press its buttons.
class SpinButton : public QWidget {
    Q_OBJECT
  public:
    SpinButton(QWidget* parent, const char* name, QRect place);
    QToolButton* Up;
    QToolButton* Down;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

class EditorDialog : public QDialog {
    Q_OBJECT
  public:
    EditorDialog(widgets::Dialogs& dialogs, QWidget* parent = nullptr);
    ~EditorDialog() override;

    // What the caller sets before showing the dialog: the mode ("Add" or "Edit") in State.Mode,
    // the list the watermark belongs to (and for "Edit" its index), the main preview's layers
    // (layer 0 the photo, then one layer per watermark), the values the insert list offers, and
    // the main window's caption, the text of a new watermark.
    void Prepare(marks::MarksList& list, std::size_t editIndex, const LayerStack& preview,
                 marks::InsertInputs inputs, QString caption);
    void BindLanguage(i18n::Language& language);
    // Where the picture dialog starts.
    void SetLibraryFolder(QString folder) { libraryFolder_ = std::move(folder); }

    marks::EditorState State;

    // Opening and closing.
    void FormShow();
    void ButtonOkClick();
    void ButtonCancelClick();
    void FormResize();

    // Type, name and picture.
    void RadioGroupTypeClick(int index);
    void ButtonOpenImageClick();
    void EditTextChange(const QString& text);
    // Position.
    void ButtonLeftUpClick() { AnchorClick(0); }
    void ButtonUpClick() { AnchorClick(1); }
    void ButtonRightUpClick() { AnchorClick(2); }
    void ButtonLeftClick() { AnchorClick(3); }
    void ButtonCenterClick() { AnchorClick(4); }
    void ButtonRightClick() { AnchorClick(5); }
    void ButtonLeftDownClick() { AnchorClick(6); }
    void ButtonDownClick() { AnchorClick(7); }
    void ButtonRightDownClick() { AnchorClick(8); }
    void AnchorClick(int index);
    void CSpinButtonOffsetXUpClick() {
        OffsetStep(EditOffsetX, State.render.OffsetX, State.render.LayerPosX, +10);
    }
    void CSpinButtonOffsetXDownClick() {
        OffsetStep(EditOffsetX, State.render.OffsetX, State.render.LayerPosX, -10);
    }
    void CSpinButtonOffsetYUpClick() {
        OffsetStep(EditOffsetY, State.render.OffsetY, State.render.LayerPosY, +10);
    }
    void CSpinButtonOffsetYDownClick() {
        OffsetStep(EditOffsetY, State.render.OffsetY, State.render.LayerPosY, -10);
    }
    void CSpinButtonHSpaceUpClick() { GapStep(EditHSpace, State.render.TileSpaceX, +1); }
    void CSpinButtonHSpaceDownClick() { GapStep(EditHSpace, State.render.TileSpaceX, -1); }
    void CSpinButtonVSpaceUpClick() { GapStep(EditVSpace, State.render.TileSpaceY, +1); }
    void CSpinButtonVSpaceDownClick() { GapStep(EditVSpace, State.render.TileSpaceY, -1); }
    // A gap typed into its box takes effect at once, as its step buttons do.
    void EditHSpaceChange(const QString& text) { GapTyped(text, State.render.TileSpaceX); }
    void EditVSpaceChange(const QString& text) { GapTyped(text, State.render.TileSpaceY); }
    void CheckBoxAutoFitClick(bool checked);
    void PageControlPositionChange(int page);
    // Rotation and mirroring.
    void ButtonRotate90Click() { Turn(90); }
    void Button180Click() { Turn(180); }
    void ButtonRotate270Click() { Turn(270); }
    void ButtonRotateFreeClick();
    void TrackBarRotationChange(int position);
    void ButtonFlipHClick();
    void ButtonFlipVClick();
    // View.
    void ButtonFitClick();
    void ButtonActualClick();
    void ButtonZoomInClick();
    void ButtonZoomOutClick();
    // Settings: main page.
    void ButtonFontClick();
    void FontDialog1Apply(const QFont& font);
    void ButtonFontColorClick();
    void ButtonBrushColorClick();
    void CheckBoxBackgroundClick(bool checked);
    void ComboBoxInsertInfoChange(int index);
    void TrackBarOpacityChange(int position);
    // Settings: effects.
    void CheckBoxOutlineClick(bool checked);
    void CheckBoxVolumeClick(bool checked);
    void CheckBoxShadowClick(bool checked);
    void ButtonOutlineColorClick();
    void ButtonVolumeColorClick();
    void ButtonShadowColorClick();
    void TrackBarOutlineChange(int position);
    void TrackBarVolumeChange(int position);
    void CSpinEditVolumeAngleChange(int value);
    void ShapeVolumeAngleMouseUp(int angle);
    void SpinButtonShadowOffsetXUpClick() { ShadowStep(EditShadowOffsetX, State.render.ShadowOffsetX, +1); }
    void SpinButtonShadowOffsetXDownClick() { ShadowStep(EditShadowOffsetX, State.render.ShadowOffsetX, -1); }
    void SpinButtonShadowOffsetYUpClick() { ShadowStep(EditShadowOffsetY, State.render.ShadowOffsetY, +1); }
    void SpinButtonShadowOffsetYDownClick() { ShadowStep(EditShadowOffsetY, State.render.ShadowOffsetY, -1); }
    void SpinButtonShadowRadiusUpClick() { ShadowStep(EditShadowRadius, State.render.ShadowRadius, +1); }
    void SpinButtonShadowRadiusDownClick() { ShadowStep(EditShadowRadius, State.render.ShadowRadius, -1); }

    // RenderLayer: asks for a render of the watermark as it stands; the view shows it when done.
    void RenderLayer();
    RenderWorker& Renderer() { return *renderer_; }
    // The record the next render draws (what OK would store, as a new watermark or in place).
    marks::Marks Snapshot() const;

    // Type, name, picture.
    QGroupBox* RadioGroupType;
    QRadioButton* RadioText;
    QRadioButton* RadioImage;
    QLabel* LabelMarkName;
    QLineEdit* EditMarkName;
    QPushButton* ButtonOpenImage;
    // Position.
    QScrollArea* PanelScroll;  // holds the right panel
    QGroupBox* GroupBoxPosition;
    QTabWidget* PageControlPosition;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    std::array<QPushButton*, 9> AnchorButtons;  // ButtonLeftUp .. ButtonRightDown
    QLabel* LabelOffsetX;
    QLineEdit* EditOffsetX;
    SpinButton* CSpinButtonOffsetX;
    QLabel* LabelOffsetY;
    QLineEdit* EditOffsetY;
    SpinButton* CSpinButtonOffsetY;
    QCheckBox* CheckBoxAutoFit;
    QLabel* LabelHSpace;
    QLineEdit* EditHSpace;
    SpinButton* CSpinButtonHSpace;
    QLabel* LabelVSpace;
    QLineEdit* EditVSpace;
    SpinButton* CSpinButtonVSpace;
    // Rotation.
    QGroupBox* GroupBoxRotation;
    QPushButton* ButtonRotateFree;
    QPushButton* ButtonRotate90;
    QPushButton* Button180;
    QPushButton* ButtonRotate270;
    QPushButton* ButtonFlipH;
    QPushButton* ButtonFlipV;
    QSlider* TrackBarRotation;
    QLineEdit* EditRotation;
    // View.
    QGroupBox* GroupBoxView;
    QPushButton* ButtonFit;
    QPushButton* ButtonActual;
    QPushButton* ButtonZoomIn;
    QPushButton* ButtonZoomOut;
    widgets::LayerView* ImageDraw;
    QLabel* LabelRenderError;  // why the last render failed, under the view
    // Settings.
    QGroupBox* GroupBoxTextSettings;
    QTabWidget* PageControlOptions;
    QWidget* TabSheetGeneral;
    QWidget* TabSheetOutline;
    QWidget* TabSheetVolume;
    QWidget* TabSheetShadow;
    QPushButton* ButtonFont;
    QPushButton* ButtonFontColor;
    QCheckBox* CheckBoxBackground;
    QPushButton* ButtonBrushColor;
    QComboBox* ComboBoxInsertInfo;
    QLabel* LabelTextOpacity;
    QSlider* TrackBarOpacity;
    QLineEdit* EditOpacity;
    QCheckBox* CheckBoxOutline;
    QFrame* PanelOutline;
    QPushButton* ButtonOutlineColor;
    QLabel* LabelOutline;
    QSlider* TrackBarOutline;
    QLineEdit* EditOutline;
    QCheckBox* CheckBoxVolume;
    QFrame* PanelVolume;
    QPushButton* ButtonVolumeColor;
    QLabel* LabelVolume;
    QSlider* TrackBarVolume;
    QLineEdit* EditVolume;
    QLabel* LabelVolumeAngle;
    QSpinBox* CSpinEditVolumeAngle;
    VolumePicker* ShapeVolumeAngle;
    QCheckBox* CheckBoxShadow;
    QFrame* PanelShadow;
    QPushButton* ButtonShadowColor;
    QLabel* LabelShadowOffsetX;
    QLineEdit* EditShadowOffsetX;
    SpinButton* SpinButtonShadowOffsetX;
    QLabel* LabelShadowOffsetY;
    QLineEdit* EditShadowOffsetY;
    SpinButton* SpinButtonShadowOffsetY;
    QLabel* LabelShadowRadius;
    QLineEdit* EditShadowRadius;
    SpinButton* SpinButtonShadowRadius;
    QLineEdit* EditText;
    QPushButton* ButtonOk;
    QPushButton* ButtonCancel;

    // Texts of the free rotation prompt and the picture dialog.
    QString FreeRotationCaption = "Free Rotation";
    QString FreeRotationPrompt = "Enter Angle";
    QString OpenImageTitle = "Open Image";
    // What screen readers call the step buttons.
    QString StepUpName = "Increase %1";
    QString StepDownName = "Decrease %1";

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    static constexpr int kPanelWidth = 223;
    static constexpr int kPanelHeight = 540;
    void CreateControls();
    void ConnectHandlers();
    // Shows the state in every control, without running their handlers.
    void ShowState();
    void ShowEffectPanels();
    // Tab order and names that follow the captions beside them (after each language change).
    void SetTabOrder();
    void NameControls();
    void OffsetStep(QLineEdit* box, int& offset, int& layerPos, int step);
    void GapStep(QLineEdit* box, int& gap, int step);
    void GapTyped(const QString& text, int& gap);
    void ShadowStep(QLineEdit* box, int& value, int step);
    void Turn(int degrees);
    // The colour dialog, opened with the colour last chosen in it; true when one was chosen.
    bool ChooseColor(Color& colour);
    void ShowRendered();
    QString PictureFilter() const;

    widgets::Dialogs& dialogs_;
    marks::MarksList* list_ = nullptr;
    std::size_t editIndex_ = 0;
    // What the view shows: the photo, the other watermarks, and the one edited at editLayer_.
    std::shared_ptr<const LayerStack> shown_;
    std::shared_ptr<const LayerStack> opened_;  // the stack as the opening made it
    std::uint64_t opening_ = 0;
    std::size_t editLayer_ = 1;
    std::uint64_t staleUpTo_ = 0;  // renders asked for before this opening
    marks::InsertInputs inputs_;
    QString caption_;
    QString libraryFolder_ = "library";
    QColor lastColor_ = Qt::black;
    RenderWorker* renderer_;
};

}  // namespace velmora::editor
