#pragma once

// The parameters dialog TFrmParameter ("系统设置"): the AcctInfo row on two pages, and a third
// that fills missing search codes and copies an old database into this one.

#include "uBaseD.h"
#include "uSysParams.h"

class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTextEdit;
class QToolButton;

class TFrmParameter : public TFrmBaseD {
    Q_OBJECT
public:
    explicit TFrmParameter(QWidget* parent = nullptr);

    void InitForm() override;
    // The library's name, telephone, fax, address and remarks.
    QList<TColumnBox> ColumnBoxes() const override;

    QTabWidget* PageControl1;
    QLineEdit* EditCorpName;
    QLineEdit* EditTel;
    QLineEdit* EditFax;
    QLineEdit* EditAddr;
    QLineEdit* EditRemarks;
    QCheckBox* DBChkFine;
    QDoubleSpinBox* EditPerFine;
    QDoubleSpinBox* DBNumberEditEh1;
    QCheckBox* ChkExcced;
    QCheckBox* ChkRepeat;
    QSpinBox* EditDay;
    QLineEdit* EdtPath;
    QToolButton* SpeedButton2;
    QCheckBox* ChkBook;
    QCheckBox* ChkReader;
    QCheckBox* ChkMagz;
    QPushButton* Button1;    // 生成拼音五笔
    QPushButton* BitBtn1;    // 数据升级
    QProgressBar* Pb1;
    QPushButton* BtSave;
    QPushButton* BtClose;

    void BtSaveClick();
    void Button1Click();
    void SpeedButton2Click();
    void BitBtn1Click();

private:
    // Shows the row as read; a save stores over it only while the database still holds it.
    void showValues(const TSysParamValues& v);
    TSysParamValues typedValues() const;

    TSysParamValues m_read;
};
