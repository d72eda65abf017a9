#pragma once
// CPanelView: the Stimulus panel, the view of the workbook dialog's window.
// While it exists it routes the keys pressed in it through the workbook
// dialog's keyboard hook (CWorkbookDlg::RouteKey) before the widget with the
// focus sees them, as the component's hook does in the IDE; what the hook
// consumes goes no further.
#include <QWidget>

namespace pulsebook {
class CWorkbookDlg;
class CControl;
}  // namespace pulsebook

namespace pulsebook::desktop {

class CDialogView;
class CGridView;

class CPanelView : public QWidget {
    Q_OBJECT
public:
    CPanelView(CWorkbookDlg& dialog, QWidget* parent = nullptr);
    ~CPanelView() override;

    CWorkbookDlg& Dialog() const { return dialog_; }
    CDialogView& View() const { return *view_; }
    QWidget* WidgetOf(const CControl* control) const;
    CGridView* GridViewOf(const CControl* grid) const;
    void SyncFocus();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    CWorkbookDlg& dialog_;
    CDialogView* view_;
};

}  // namespace pulsebook::desktop
