/*
 * Holds the seed text of the grid layouts that LayoutRows and ModuleRows parse. A module line ties
 * a window's form name to a layout code, and a layout header starts that code's columns: field,
 * caption, width, visible and key, numbered in the order written. Several windows may share one
 * code, as the circulation queries do with QryBorrow and QryLent. Both parsers read the whole
 * text, so a module line may stand anywhere, and lines starting with # are skipped. A layout's
 * columns run until the next layout header; module lines and comments between them do not end it.
 */
#include "uSeedData.h"

// Grid layouts of a new database.
//   [module FormName=LayoutCode]   the window's layout code (ModuleTable)
//   [layout LayoutCode]            starts the columns of one layout code (TableStructure);
//   field|caption|width|visible|key   one column per line, in column order
//                                     (visible: 1 shown, 0 hidden; key: 1 for the key field)
// Each window adds its own block here.
const char* TSeedData::LayoutText()
{
    // The parsers trim every line, so blank lines and the leading newline of this raw string do
    // not matter. Lookup tables such as Booksupplier have a layout but no module line, so
    // ModuleTable gets no row for them. A 0 in the fourth field hides a column, as with Rcode in
    // the circulation lists, and a 1 in the fifth marks the key, usually Code. A line needs at
    // least three fields to count, and the column order within each block becomes TableOrder
    // starting at 1. Insert writes these rows.
    return R"(
# The work lists of the circulation desks, one layout code per mode.
[layout Borrowinfo]
State|状态|48|1|0
Code|图书编号|96|1|1
Name|图书名称|190|1|0
BorrowDate|借书日期|80|1|0
ReturnDate|应还日期|80|1|0
BookPrice|价格|56|1|0
Publisher|出版社|130|1|0
SortCode|分类号|70|1|0
RenewTimes|续借次数|60|0|0
Rcode|读者编号|80|0|0

[layout Renewinfo]
State|状态|48|1|0
Code|图书编号|96|1|1
Name|图书名称|190|1|0
BorrowDate|借书日期|80|1|0
ReturnDate|应还日期|80|1|0
RenewDate|续借日期|80|1|0
RenewTimes|续借次数|60|1|0
BookPrice|价格|56|1|0
Publisher|出版社|130|0|0
Rcode|读者编号|80|0|0

[layout Returninfo]
State|状态|48|1|0
Code|图书编号|96|1|1
Name|图书名称|190|1|0
BorrowDate|借书日期|80|1|0
ReturnDate|应还/还书日期|96|1|0
ExceedDay|逾期天数|60|1|0
ExceedFund|罚款金额|64|1|0
BookPrice|价格|56|1|0
Publisher|出版社|130|0|0
Rcode|读者编号|80|0|0

[layout Borrowinfo1]
State|状态|48|1|0
Code|期刊编号|96|1|1
Name|期刊名称|160|1|0
Orderyear|年度|48|1|0
PeriodNo|期号|48|1|0
BorrowDate|借刊日期|80|1|0
ReturnDate|应还日期|80|1|0
BookPrice|价格|56|1|0
Writer|编辑部|110|1|0
ZPeriodNo|总期号|56|0|0
PeriodSt|缺期|60|0|0
SortCode|分类号|70|0|0
Rcode|读者编号|80|0|0

[layout Returninfo1]
State|状态|48|1|0
Code|期刊编号|96|1|1
Name|期刊名称|160|1|0
Orderyear|年度|48|1|0
PeriodNo|期号|48|1|0
BorrowDate|借刊日期|80|1|0
ReturnDate|应还/还刊日期|96|1|0
ExceedDay|逾期天数|60|1|0
ExceedFund|罚款金额|64|1|0
BookPrice|价格|56|1|0
Writer|编辑部|110|0|0
Rcode|读者编号|80|0|0

# The publisher list and the reader type list.
[module FrmBookPubData=BookPub]
[layout BookPub]
Code|出版社|220|1|1
Isbn|ISBN|140|1|0
PY|拼音码|90|1|0
WB|五笔码|90|0|0
WBH|笔画码|90|0|0

[module FrmReaderTypeData=ReaderType]
[layout ReaderType]
Code|类别名称|110|1|1
CeQty|借书册数|64|1|0
LimitDay|借书天数|64|1|0
RenewTime|续借次数|64|1|0
IsLimit|限制借书|64|1|0
CeQty1|借刊册数|64|1|0
LimitDay1|借刊天数|64|1|0
IsLimit1|限制借刊|64|1|0

# The reader list (the picture is never listed).
[module FrmReaderData=Readerinfo]
[layout Readerinfo]
Code|读者编号|80|1|1
Name|读者姓名|80|1|0
Sax|性别|40|1|0
SortCode|读者类别|70|1|0
Department|部门|90|1|0
RegDate|登记日期|80|1|0
TelDay|电话(日)|90|1|0
TelNight|电话(夜)|90|0|0
HandTel|手机|100|1|0
CardId|身份证号|140|0|0
BornDate|出生年月|70|0|0
Addr|地址|160|1|0
E_mail|E_mail|120|0|0
DepoSum|押金|60|1|0
Isstop|停用否|50|1|0
BookQty|未还本数(图书)|90|1|0
Times|借书次数(图书)|90|0|0
Overdue|超期次数(图书)|90|0|0
BookQty1|未还本数(期刊)|90|1|0
Times1|借书次数(期刊)|90|0|0
Overdue1|超期次数(期刊)|90|0|0
Remarks|备注|160|0|0

# The book catalogue: the editor's captions.
[module FrmBookData=Bookinfo]
[layout Bookinfo]
Id|Id|50|0|0
Code|书籍编号|90|1|1
Name|中文名称|180|1|0
YName|原文名称|120|0|0
CodeSet|卷册号|60|0|0
BookIsbn|ISBN号|110|1|0
SortCode|分类号|70|1|0
SortNum|书次号|50|0|0
Scode|索书号|80|1|0
Publisher|出版社|130|1|0
Writer|作者|80|1|0
Translator|译者|80|0|0
BookPrice|书籍价格|70|1|0
AvePrice|成本价|70|0|0
BookPage|书籍页码|60|0|0
PubDate|出版日期|70|0|0
PubNum|版次|50|0|0
RegDate|登记日期|80|1|0
BookPosi|架位|70|1|0
language|语言|50|0|0
Print|印刷|50|0|0
Size|尺寸|50|0|0
Grade|等级|50|0|0
Attach|附件|50|0|0
IsLimit|限制外借|60|0|0
Supplier|供应商|110|0|0
IsOut|借阅状况|60|1|0
BorrowDate|最后借出|80|0|0
Times|借阅次数|60|0|0
Borrowman|借书人|70|0|0
Remarks|内容简介|150|0|0
Remarks1|摘要|150|0|0

# The pre-catalogue: the catalogue's description without codes or loans.
[module FrmBookPreData=BookinfoPre]
[layout BookinfoPre]
Id|Id|50|0|1
Name|中文名称|180|1|0
YName|原文名称|120|0|0
CodeSet|卷册号|60|0|0
BookIsbn|ISBN号|110|1|0
SortCode|分类号|70|1|0
SortNum|书次号|50|0|0
Scode|索书号|80|1|0
Publisher|出版社|130|1|0
Writer|作者|80|1|0
Translator|译者|80|0|0
BookPrice|书籍价格|70|1|0
AvePrice|成本价|70|0|0
BookPage|书籍页码|60|0|0
PubDate|出版日期|70|0|0
PubNum|版次|50|0|0
# The periodical catalogue: the editor's captions.
[module FrmMagzData=Magzinfo]
[layout Magzinfo]
Id|Id|50|0|0
Code|期刊编号|90|1|1
Name|名称|160|1|0
BookIsbn|ISSN号|100|1|0
Orderyear|订购年度|60|1|0
PeriodNo|期号|50|1|0
ZPeriodNo|总期号|50|0|0
PeriodSt|缺期|80|0|0
IsNew|现刊|40|1|0
SortCode|分类号|70|1|0
SortNum|书次号|50|0|0
Scode|索刊号|80|1|0
Writer|编辑部|100|1|0
Publisher|出版社|110|0|0
PubNo|统一刊号|90|0|0
Pubfreq|出版周期|60|1|0
PostNo|邮发代号|70|0|0
PubDate|出版日期|80|0|0
BookPrice|期刊价格|70|1|0
AvePrice|成本价|70|0|0
BookPage|期刊页码|60|0|0
RegDate|登记日期|80|1|0
BookPosi|架位|70|1|0
language|语言|50|0|0
Print|印刷|50|0|0
Size|尺寸|50|0|0
Grade|等级|50|0|0
Attach|附件|50|0|0
IsLimit|限制外借|60|0|0
Supplier|供应商|110|0|0
Remarks|内容简介|150|0|0
Remarks1|摘要|150|0|0
IsOut|借阅状况|60|1|0
BorrowDate|最后借出|80|0|0
Times|借阅次数|60|0|0
Borrowman|借阅人|70|0|0
Remarks|目录|150|0|0

# The order lines of books and periodicals.
[module FrmBookShortData=BookShort]
[layout BookShort]
Code|登记编号|80|1|1
Name|中文名称|160|1|0
YName|原文名称|120|0|0
BookIsbn|ISBN号|110|1|0
Sortcode|分类号|70|1|0
Publisher|出版社|120|1|0
Writer|作者|80|1|0
Translator|译者|80|0|0
language|语系|50|0|0
RegDate|订购日期|80|1|0
BookPrice|书籍价格|70|1|0
RegQty|订购数量|60|1|0
BeBuy|已到数量|60|1|0
BookSum|订购金额|80|1|0
LinkMan|联系人|70|0|0
Tel|联系电话|90|0|0
Addr|通信地址|150|0|0
Bank|开户行|90|0|0
BankNo|银行帐号|110|0|0
Remarks|备注|150|0|0

[module FrmMagzOrderData=MagzOrder]
[layout MagzOrder]
Code|登记编号|80|1|1
Name|期刊名称|160|1|0
BookIsbn|ISSN号|100|1|0
Sortcode|分类号|70|1|0
Writer|编辑部|100|1|0
PubNo|统一刊号|90|0|0
PostNo|邮发代号|70|1|0
Pubfreq|出版周期|60|1|0
OrderPeriod|起止订期|90|0|0
StartYear|创刊年|50|0|0
language|语系|50|0|0
RegDate|预订日期|80|1|0
BookPrice|期刊价格|70|1|0
RegQty|订购数量|60|1|0
BeBuy|已到数量|60|1|0
BookSum|订购金额|80|1|0
LinkMan|联系人|70|0|0
Tel|联系电话|90|0|0
Addr|通信地址|150|0|0
Bank|开户行|90|0|0
BankNo|银行帐号|110|0|0
Remarks|备注|150|0|0

# The write-offs: the copy's title and the reader's name beside each row.
[module FrmBookRejectData=BookReject]
[layout BookReject]
Code|图书编号|90|1|1
BName|中文名称|180|1|0
Publisher|出版社|130|1|0
RCode|读者编号|80|1|0
RName|读者姓名|80|1|0
RejectDate|报废日期|80|1|0
Finesum|报废金额|70|1|0
Remarks|备注|160|1|0

[module FrmMagzRejectData=MagzReject]
[layout MagzReject]
Code|期刊编号|90|1|1
BName|期刊名称|160|1|0
Orderyear|订购年|50|1|0
PeriodNo|期号|50|1|0
Writer|编辑部|110|1|0
RCode|读者编号|80|1|0
RName|读者姓名|80|1|0
RejectDate|报废日期|80|1|0
Finesum|报废金额|70|1|0
Remarks|备注|160|1|0

# The lookup tables: each table's name is its layout code.
[layout Booksupplier]
Code|代理商|260|1|1
[layout Bookattch]
Code|附件|260|1|1
[layout Bookposi]
Code|架位|260|1|1
[layout Bookgrade]
Code|分级|260|1|1
[layout BookLang]
Code|语系|260|1|1
[layout BookPrint]
Code|印刷|260|1|1
[layout BookSize]
Code|尺寸|260|1|1
[layout Readerdept]
Code|部门|260|1|1
[layout ReaderAddr]
Code|地址|260|1|1
[layout BookRemark]
Code|备注|260|1|1

# The circulation queries, overdue lists, rankings and day lists. Windows of the same rows share
# a layout code.
[module FrmQryBorrow=QryBorrow]
[module FrmQryOperator=QryBorrow]
[module FrmQryBorrowList=QryBorrow]
[module FrmQryDayBorrow=QryBorrow]
[layout QryBorrow]
Rcode|读者编号|70|1|0
RName|读者姓名|64|1|0
Code|图书编号|90|1|1
BName|图书名称|170|1|0
State|状态|40|1|0
BorrowDate|借书日期|80|1|0
ReturnDate|应还日期|80|1|0
RenewTimes|续借次数|56|0|0
BookIsbn|ISBN号|130|1|0
CodeSet|卷册号|90|0|0
Department|部门|80|1|0
TelDay|电话|90|1|0
HandTel|手机|90|0|0
Operator|操作员|60|1|0

[module FrmQryLent=QryLent]
[module FrmQryDayLent=QryLent]
[layout QryLent]
Rcode|读者编号|70|1|0
RName|读者姓名|64|1|0
Code|图书编号|90|1|1
BName|图书名称|170|1|0
BorrowDate|借书日期|80|1|0
ReturnDate|还书日期|80|1|0
ExceedDay|逾期天数|56|1|0
ExceedFund|罚款金额|64|1|0
IsPay|已交罚款|56|1|0
Department|部门|80|1|0
Operator|操作员|60|1|0

[module FrmQryBorrow1=QryBorrow1]
[module FrmQryOperator1=QryBorrow1]
[module FrmQryBorrowList1=QryBorrow1]
[module FrmQryDayBorrow1=QryBorrow1]
[layout QryBorrow1]
Rcode|读者编号|70|1|0
RName|读者姓名|64|1|0
Code|期刊编号|90|1|1
BName|期刊名称|150|1|0
Orderyear|年度|44|1|0
PeriodNo|期号|44|1|0
State|状态|40|1|0
BorrowDate|借刊日期|80|1|0
ReturnDate|应还日期|80|1|0
BookIsbn|ISSN号|100|0|0
Department|部门|80|1|0
TelDay|电话|90|1|0
HandTel|手机|90|0|0
Operator|操作员|60|1|0

[module FrmQryLent1=QryLent1]
[module FrmQryDayLent1=QryLent1]
[layout QryLent1]
Rcode|读者编号|70|1|0
RName|读者姓名|64|1|0
Code|期刊编号|90|1|1
BName|期刊名称|150|1|0
Orderyear|年度|44|1|0
PeriodNo|期号|44|1|0
BorrowDate|借刊日期|80|1|0
ReturnDate|还刊日期|80|1|0
ExceedDay|逾期天数|56|1|0
ExceedFund|罚款金额|64|1|0
IsPay|已交罚款|56|1|0
Department|部门|80|1|0
Operator|操作员|60|1|0

[module FrmQryDayIn=QryDayIn]
[layout QryDayIn]
Code|图书编号|90|1|1
Name|图书名称|170|1|0
Writer|作者|80|1|0
Publisher|出版社|120|1|0
BookIsbn|ISBN号|130|1|0
SortCode|分类号|70|1|0
CodeSet|卷册号|90|1|0
BookPrice|价格|56|1|0
BookPosi|馆藏位置|80|1|0
RegDate|登记日期|80|1|0

[module FrmQryDayIn1=QryDayIn1]
[layout QryDayIn1]
Code|期刊编号|90|1|1
Name|期刊名称|150|1|0
Orderyear|年度|44|1|0
PeriodNo|期号|44|1|0
ZPeriodNo|总期号|56|1|0
Publisher|出版社|120|1|0
BookIsbn|ISSN号|100|1|0
BookPrice|价格|56|1|0
RegDate|登记日期|80|1|0

[module FrmQryDayReject=QryReject]
[layout QryReject]
Code|图书编号|90|1|1
BName|图书名称|170|1|0
Writer|作者|80|1|0
Publisher|出版社|120|1|0
BookIsbn|ISBN号|130|1|0
RejectDate|报损日期|80|1|0
Finesum|赔偿金额|64|1|0
RCode|读者编号|70|1|0
RName|读者姓名|64|1|0
Remarks|备注|120|1|0

[module FrmQryDayReject1=QryReject1]
[layout QryReject1]
Code|期刊编号|90|1|1
BName|期刊名称|150|1|0
Orderyear|年度|44|1|0
PeriodNo|期号|44|1|0
Publisher|出版社|120|1|0
RejectDate|报损日期|80|1|0
Finesum|赔偿金额|64|1|0
RCode|读者编号|70|1|0
RName|读者姓名|64|1|0
Remarks|备注|120|1|0

[module FrmQryBorrowOrder=QryReaderOrder]
[layout QryReaderOrder]
OrderId|名次|40|1|0
Code|读者编号|80|1|1
Name|读者姓名|70|1|0
SortCode|读者类别|70|1|0
BorrowQty|借阅本数|60|1|0
BookQty|现借本数|60|1|0
Overdue|逾期本数|60|1|0
BorrowDate|最近借书|80|1|0

[module FrmQryBorrowOrderq=QryReaderOrderq]
[layout QryReaderOrderq]
OrderId|名次|40|1|0
Code|读者编号|80|1|1
Name|读者姓名|70|1|0
SortCode|读者类别|70|1|0
BorrowQty|借阅本数|60|1|0
BookQty1|现借本数|60|1|0
Overdue1|逾期本数|60|1|0
BorrowDate|最近借书|80|1|0

[module FrmQryBorrowOrder1=QryBookOrder]
[layout QryBookOrder]
OrderId|名次|40|1|0
Code|图书编号|90|1|1
Name|图书名称|170|1|0
BorrowQty|借阅次数|60|1|0
CodeSet|卷册号|90|1|0
BookIsbn|ISBN号|130|1|0
YName|原书名|100|0|0
SortCode|分类号|70|1|0
Times|累计借阅|60|1|0
BorrowDate|最近借出|80|1|0

[module FrmQryBorrowOrderq1=QryMagzOrder]
[layout QryMagzOrder]
OrderId|名次|40|1|0
Code|期刊编号|90|1|1
Name|期刊名称|150|1|0
BorrowQty|借阅次数|60|1|0
Orderyear|年度|44|1|0
PeriodNo|期号|44|1|0
ZPeriodNo|总期号|56|0|0
PeriodSt|缺期|60|0|0
BookIsbn|ISSN号|100|1|0
Times|累计借阅|60|1|0
BorrowDate|最近借出|80|1|0
# The statistics by class: holdings and the loans of a period.
[module FrmQryBookDataS=QryBookDataS]
[module FrmQryMagzDataS=QryMagzDataS]
[layout QryBookDataS]
Sortcode|分类编号|97|1|1
SortName|分类名称|168|1|0
BookSum|金额|100|1|0
BookQty|册数|90|1|0
[layout QryMagzDataS]
Sortcode|分类编号|97|1|1
SortName|分类名称|168|1|0
BookSum|金额|100|1|0
BookQty|册数|90|1|0
[module FrmQryBorrowS=QryBorrowS]
[module FrmQryBorrowqS=QryBorrowqS]
[layout QryBorrowS]
Sortcode|分类编号|97|1|1
SortName|分类名称|168|1|0
BookQty|借书数|111|1|0
BeQty|已还数|103|1|0
NotQty|未还数|103|1|0
[layout QryBorrowqS]
Sortcode|分类编号|97|1|1
SortName|分类名称|168|1|0
BookQty|借书数|111|1|0
BeQty|已还数|103|1|0
NotQty|未还数|103|1|0
)";
}
