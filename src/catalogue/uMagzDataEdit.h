#pragma once

// The periodical editor: one issue copy of the catalogue, added or edited, with the catalogue
// editors' rules through the periodical descriptor: leaving the class box numbers a new issue
// over the class's call numbers; leaving the ISSN box copies the description, the issue numbers
// and the year of the first stored copy of that ISSN; the save counts a new copy against the
// subscriptions of its title or ISSN and stores the issue kind.
//
// Caller protocol: AddMode 1 (add) or 2 (edit, with EditId), Rbx or Rbg checked (a new issue
// starts as a back issue), exec(), then LastSavedId and LastSavedCode.

#include "uCatalogueDataEdit.h"

class QLabel;
class QRadioButton;

class TFrmMagzDataEdit : public TFrmCatalogueDataEdit {
    Q_OBJECT
public:
    explicit TFrmMagzDataEdit(QWidget* parent = nullptr);

    void FormShow() override;
    void SaveData() override;

    // Leaving the ISSN box: the first stored copy of the ISSN lends its description.
    void EditISBNExit() override;
    // Either radio button: a current issue shows its running number, a back issue its gaps.
    void RbxClick();
    void EditRemarksDblClick() override;

    QLineEdit* EditPubNo;
    QComboBox* CmbPubfreq;
    QLineEdit* EditYear;       // Orderyear
    QLineEdit* EditPeriodNo;
    QLineEdit* EditZPeriodNo;
    QLineEdit* EditPostNo;
    QLineEdit* EditPeriodSt;
    QDateEdit* DTPPubDate;     // an empty date shows blank
    QRadioButton* Rbx;         // 现刊
    QRadioButton* Rbg;         // 过刊
    QLabel* LabelZPeriodNo;
    QLabel* LabelPeriodSt;

protected:
    bool SetOwnControl(const QString& column, const QVariant& value) override;
    void WriteOwnControls() override;
    void NewRowDefaults(const QDate& today) override;

private:
    QString m_publisher;       // carried only by copies from earlier issues
};
