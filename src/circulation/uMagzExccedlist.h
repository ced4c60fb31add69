#pragma once

#include "uBookExccedlist.h"

// "期刊逾期未还": the periodical loans overdue on the business date.
class TFrmMagzExceedList : public TFrmBookExceedList {
    Q_OBJECT
public:
    explicit TFrmMagzExceedList(QWidget* parent = nullptr);
};
