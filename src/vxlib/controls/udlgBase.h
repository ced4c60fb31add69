#pragma once

// The library's base dialog: a top panel with a tool area and the "退出" button; the dialog
// deletes itself when it closes.

#include "uBase.h"

class TVXPanel;
class TVxButton;
class QVBoxLayout;

class TFrmDlgBase : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmDlgBase(QWidget* parent = nullptr);

    TVXPanel* PnlTop;
    TVXPanel* PnlLeft;
    TVXPanel* PnlRight;
    TVXPanel* Pnlcenter;     // the descendants' tool controls
    TVxButton* BtnClose;
    // Where descendants put their content, below the top panel.
    QVBoxLayout* ClientLayout() const { return m_client; }

    void BtnCloseClick();

private:
    QVBoxLayout* m_layout;
    QVBoxLayout* m_client;
};
