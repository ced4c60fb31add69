/*
 * Builds the dialog's fixed frame: a vertical layout holding a 39-pixel top panel and, below it, a
 * client layout that takes all spare height. The top panel splits into a 56-pixel left panel, a
 * stretching centre panel and a 73-pixel right panel that holds the close button. A click on that
 * button closes the dialog, and because WA_DeleteOnClose is set, an accepted close also deletes
 * it.
 */
#include "udlgBase.h"

#include "uVXConventions.h"
#include "uVXStdCtrls.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// The glyph of the close button: a door with an arrow leaving it.
QPixmap CloseGlyph()
{
    QPixmap pm(16, 16);
    // Painted on opaque white, so the glyph has no transparent pixels. The arrow is a shaft from
    // (8,8) to (14,8) with two strokes meeting at its tip.
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setPen(QColor(128, 64, 0));
    p.setBrush(QColor(192, 128, 64));
    p.drawRect(2, 1, 7, 13);
    p.setPen(QColor(192, 0, 0));
    p.drawLine(8, 8, 14, 8);
    p.drawLine(12, 6, 14, 8);
    p.drawLine(12, 10, 14, 8);
    return pm;
}
} // namespace

TFrmDlgBase::TFrmDlgBase(QWidget* parent)
    : TFrmBase(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // Zero margins and spacing keep the top panel and the client area flush with the dialog's
    // edges.
    m_layout->setSpacing(0);

    PnlTop = new TVXPanel(this);
    PnlTop->setObjectName(u"PnlTop"_s);
    PnlTop->SetAlign(alTop);
    PnlTop->setFixedHeight(39);
    m_layout->addWidget(PnlTop);
    auto* row = new QHBoxLayout(PnlTop);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    PnlLeft = new TVXPanel(PnlTop);
    PnlLeft->setObjectName(u"PnlLeft"_s);
    PnlLeft->SetAlign(alLeft);
    PnlLeft->SetBevelOuter(bvNone);
    PnlLeft->setFixedWidth(56);
    Pnlcenter = new TVXPanel(PnlTop);
    Pnlcenter->setObjectName(u"Pnlcenter"_s);
    Pnlcenter->SetAlign(alClient);
    Pnlcenter->SetBevelOuter(bvNone);
    PnlRight = new TVXPanel(PnlTop);
    PnlRight->setObjectName(u"PnlRight"_s);
    PnlRight->SetAlign(alRight);
    PnlRight->SetBevelOuter(bvNone);
    PnlRight->setFixedWidth(73);
    row->addWidget(PnlLeft);
    // Only the centre panel has a stretch factor, so extra width goes to it and the side panels
    // keep their fixed widths.
    row->addWidget(Pnlcenter, 1);
    row->addWidget(PnlRight);

    auto* right = new QHBoxLayout(PnlRight);
    right->setContentsMargins(0, 0, 0, 0);
    // The stretch pushes the 54-pixel button to the right edge of the 73-pixel panel, leaving 19
    // pixels on its left.
    right->addStretch(1);
    BtnClose = new TVxButton(PnlRight);
    BtnClose->setObjectName(u"BtnClose"_s);
    BtnClose->SetCaption(u"退出"_s);
    BtnClose->setToolTip(u"退出当前模块"_s);
    BtnClose->SetButtonStyle(sbsNormal);
    BtnClose->SetLayout(GlyphTop);
    BtnClose->SetGlyph(CloseGlyph());
    // At 37 pixels tall, the button fits inside the top panel's 39-pixel height.
    BtnClose->setFixedSize(54, 37);
    BtnClose->OnClick = [this] { BtnCloseClick(); };
    right->addWidget(BtnClose);
    m_client = new QVBoxLayout;
    m_client->setContentsMargins(0, 0, 0, 0);
    // A stretch of 1 gives the client layout all the height below the fixed top panel.
    m_layout->addLayout(m_client, 1);
}

void TFrmDlgBase::BtnCloseClick()
{
    // Goes through QWidget::close, so a descendant's closeEvent can still refuse; only an accepted
    // close deletes the dialog.
    close();
}
