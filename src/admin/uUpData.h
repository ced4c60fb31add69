#pragma once

// The data upgrade: the window TFrmUpData ("升级数据") and the one routine it shares with the
// parameters dialog's page.

#include "uBaseD.h"

class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

// How an upgrade ends: the upgrade window ends the program (its next run reads the copied
// operators, rights and parameters); the parameters dialog stays, silent.
enum class TUpgradeEnding { Terminate, Stay };

// The old-database file dialog; empty when cancelled.
QString ChooseOldDatabase(const QString& current);
// "数据升级": asks first, then copies the old database at `path` into this one (see
// UpgradeDatabase), `progress` following the tables. Lists the rows the schema refused before
// the end. True when the copy was committed.
bool RunDataUpgrade(const QString& path, TUpgradeEnding ending, QProgressBar* progress);

class TFrmUpData : public TFrmBaseD {
    Q_OBJECT
public:
    explicit TFrmUpData(QWidget* parent = nullptr);

    void InitForm() override;

    QLineEdit* EdtPath;
    QToolButton* SpeedButton2;
    QProgressBar* Pb1;
    QPushButton* BtUpgrade;   // 数据升级
    QPushButton* BtExit;      // 退出

protected:
    bool FormEventFilter(QObject* watched, QEvent* event) override;
};
