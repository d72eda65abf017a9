#pragma once
// CDialogView: a dialog model (platform/ui/controls.h) drawn with Qt widgets,
// one per control, laid out from the model: tab controls on top; grids, list
// boxes and child dialogs in the main area, each under the static text just
// before it in tab order (its caption); the other controls in rows below, in
// tab order. Layout hints (layout_hints.h) place what this does not.
//
// Each widget shows its control (text, items, checks, selection, enabled,
// visible) and follows the control's change notices; what the user does goes
// to the control's user API, and the model decides. The model's focus and
// Qt's follow each other: a widget that gains Qt's focus gives its control the
// model's, and SyncFocus puts Qt's focus where the model's is.
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/controls.h"

namespace pulsebook::desktop {

class CGridView;

class CDialogView : public QWidget {
    Q_OBJECT
public:
    // The view of a window whose dialog model stands alone (the panel, a modal dialog).
    CDialogView(CDialogModel& model, QWidget* parent = nullptr);
    ~CDialogView() override;

    CDialogModel& Model() const { return model_; }
    // The widget that shows a control of this view's tree (or the view of a
    // child dialog), or null.
    QWidget* WidgetOf(const CControl* control) const;
    CGridView* GridViewOf(const CControl* grid) const;
    // Runs after every user action this view forwarded, nested views included.
    void SetAfterUserAction(const std::function<void()>& run);
    // Gives Qt's focus to the widget of the control that has the model's focus.
    void SyncFocus();

Q_SIGNALS:
    // The model hid this view's dialog (a modal dialog ended).
    void modelHidden();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // A child dialog's view, shown and hidden by the view around it.
    CDialogView(CDialogModel& model, QWidget* parent, bool root);

    struct CBinding {
        CControl* control = nullptr;
        QWidget* widget = nullptr;
        std::function<void()> oldChanged;
        std::function<void()> refresh;
    };
    void Build();
    // The widget of a control, bound to it; one maker per kind that needs more than a line.
    QWidget* Make(CControl& control);
    QWidget* MakeLabel(CControl& label);
    QWidget* MakeButton(CButton& button);
    template <class Widget, class Checkable>
    QWidget* MakeCheckable(Checkable& box);
    QWidget* MakeEdit(CEditBox& edit);
    QWidget* MakeComboBox(CComboBox& combo);
    QWidget* MakeTabBar(CTabControl& tabs);
    // `edit` in a row with a "..." button that presses the dialog's button `buttonId`.
    QWidget* WithBrowseButton(QWidget* edit, CControl& box, int buttonId);
    void Bind(CControl& control, QWidget* widget, std::function<void()> refresh);
    void AfterAction();

    CDialogModel& model_;
    std::vector<std::unique_ptr<CBinding>> bindings_;
    std::vector<CDialogView*> children_;
    std::vector<CGridView*> grids_;
    std::function<void()> oldChanged_;
    std::function<void()> afterUserAction_;
    bool root_ = true;
    bool syncing_ = false;
};

}  // namespace pulsebook::desktop
