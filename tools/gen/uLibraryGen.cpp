/*
 * Fills a library database with seeded pseudo-random data, and turns the generator's count, date
 * and seed options into TGenOptions. Run first decides every reader and every loan in memory, so
 * the counters and item states written with readers and books agree with the loan rows written
 * later. It then writes each table through TBulkLoad in a fixed order and builds that table's
 * deferred indexes right after it. Triggers and secondary indexes are dropped before the first row
 * and restored after the last, all between BeginBulkLoad and EndBulkLoad. The same options and the
 * same classes in the database give the same rows, since every choice draws from one generator in
 * a fixed order.
 */
#include "uLibraryGen.h"

#include "uBulkLoad.h"
#include "uClassCounts.h"
#include "uContainsIndex.h"
#include "uItemKind.h"
#include "uOrderKeys.h"

#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// Name parts for readers and writers: a name is one surname followed by one or two given-name
// characters.
const char* const kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周", "徐", "孙", "马", "朱", "胡",
                                 "郭", "何", "高", "林", "罗", "郑", "梁", "谢", "宋", "唐", "许", "韩", "冯", "邓", "曹",
                                 "彭", "曾", "肖", "田", "董", "袁", "潘", "于", "蒋", "蔡", "余", "杜", "叶", "程", "苏",
                                 "魏", "吕", "丁", "任", "沈", "姚", "卢", "姜", "崔", "钟", "谭", "陆", "汪", "范", "金"};
const char* const kGiven[] = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳", "杰", "娟", "涛",
                              "明", "超", "秀", "霞", "平", "刚", "桂", "英", "华", "文", "玉", "建", "国", "晓", "红",
                              "志", "海", "燕", "鹏", "辉", "宇", "欣", "怡", "佳", "浩", "俊", "琳", "雪", "晨", "瑞"};
// A book title joins one head, one topic and one tail, so 20 × 30 × 18 = 10800 different titles
// before the optional edition suffix.
const char* const kTitleHead[] = {"现代", "实用", "中国", "世界", "简明", "新编", "高等", "基础", "当代", "应用",
                                  "比较", "古代", "西方", "大学", "中级", "图解", "系统", "经典", "国际", "城市"};
const char* const kTitleTopic[] = {"数学", "物理学", "经济学", "计算机网络", "文学史", "管理学", "心理学", "英语", "法学",
                                   "历史", "化学", "生物学", "哲学", "社会学", "统计学", "会计学", "建筑学", "地理",
                                   "教育学", "艺术", "音乐", "医学", "农业技术", "电子技术", "程序设计", "数据库",
                                   "机械设计", "环境科学", "天文学", "语言学"};
const char* const kTitleTail[] = {"教程", "导论", "概论", "原理", "手册", "研究", "简史", "基础", "实践", "指南",
                                  "讲义", "论集", "十讲", "词典", "案例分析", "习题集", "入门", "精要"};
const char* const kMagazines[] = {"读者", "青年文摘", "科学世界", "中国国家地理", "计算机世界", "小说月报", "收获",
                                  "人民文学", "经济研究", "新华文摘", "大众医学", "环球科学", "中国图书评论", "半月谈",
                                  "故事会", "三联生活周刊", "南方人物周刊", "数学通报", "物理教学", "英语世界"};
// Publisher names take every city for one kind before moving on to the next kind, so the 20 cities
// and 10 kinds give 200 distinct names.
const char* const kPubCities[] = {"北京", "上海", "广州", "南京", "杭州", "成都", "武汉", "西安", "长沙", "天津",
                                  "重庆", "沈阳", "济南", "郑州", "福州", "昆明", "合肥", "南昌", "哈尔滨", "长春"};
const char* const kPubKinds[] = {"人民出版社", "大学出版社", "科学技术出版社", "教育出版社", "文艺出版社",
                                 "少年儿童出版社", "古籍出版社", "美术出版社", "音乐出版社", "财经出版社"};
const char* const kFreq[] = {"周刊", "半月刊", "月刊", "双月刊", "季刊"};
const char* const kDepts[] = {"文学院", "理学院", "工学院", "医学院", "商学院", "法学院", "外语学院", "信息学院"};

// A reader type's borrowing rules. ceQty caps the open loans the generator hands a reader;
// limitDay sets book due dates and overdue counts; limitDay1 does the same for periodical loans.
struct TReaderType {
    const char* code;
    int ceQty, limitDay, renewTime;
    bool isLimit;
    int ceQty1, limitDay1;
};
// readerType holds an index into this array for each reader; isLimit is written to both IsLimit
// and IsLimit1.
const TReaderType kTypes[] = {
    {"学生", 5, 30, 1, true, 3, 7}, {"研究生", 8, 60, 2, false, 5, 14}, {"教师", 15, 90, 3, false, 10, 30},
    {"职工", 5, 30, 1, true, 3, 7},  {"校外读者", 3, 15, 0, true, 2, 7},
};

// Uses exactly one draw of the generator, taken modulo N, so every pick moves the seeded sequence
// by one.
template <class T, std::size_t N>
const T& pick(std::mt19937_64& rng, const T (&arr)[N])
{
    return arr[rng() % N];
}

// One book loan, decided before any row is written. item and reader are indexes into the book and
// reader code vectors, and dates are day offsets back from the business date.
struct TLoan {
    std::int32_t item;
    std::int32_t reader;
    std::int32_t borrowDay;   // days before the business date
    std::int16_t keptDays;    // returned loans: days kept; open loans: -1
};

// The code of the i-th row: its letter and i + 1 in at least `width` digits, zero-padded.
QString codeOf(char16_t letter, int i, int width)
{
    // Example: letter R, i = 41, width 7 gives n = 42 and two digits, so w = 7 and the result is
    // "R0000042". A number longer than the width widens the code instead of being cut.
    const unsigned n = unsigned(i) + 1;
    int digits = 1;
    for (unsigned v = n; v >= 10; v /= 10)
        ++digits;
    const int w = std::max(width, digits);
    // The buffer holds w + 1 characters: the letter at 0, then digits written from the right, with
    // zeros wherever v has run out.
    QString s(w + 1, Qt::Uninitialized);
    char16_t* p = reinterpret_cast<char16_t*>(s.data());
    p[0] = letter;
    unsigned v = n;
    for (int k = w; k >= 1; --k, v /= 10)
        p[k] = char16_t(u'0' + v % 10);
    return s;
}
QString readerCode(int i) { return codeOf(u'R', i, 7); }
QString bookCode(int i) { return codeOf(u'B', i, 8); }
QString magzCode(int i) { return codeOf(u'Q', i, 8); }

// The codes of the first n rows, made once for the millions of loans that name them.
std::vector<QString> codes(QString (*code)(int), int n)
{
    // A negative n gives an empty vector rather than a huge size_t.
    std::vector<QString> out(std::size_t(std::max(0, n)));
    for (int i = 0; i < n; ++i)
        out[std::size_t(i)] = code(i);
    return out;
}

} // namespace

// Each Count pairs an option with the TGenOptions member it fills, so options() can handle every
// count in one loop.
TGenArgs::TGenArgs(QCommandLineParser& cli)
    : m_counts{
          {{QStringLiteral("books"), QStringLiteral("Book copies."), QStringLiteral("n")}, &TGenOptions::books},
          {{QStringLiteral("magazines"), QStringLiteral("Periodical copies."), QStringLiteral("n")}, &TGenOptions::magazines},
          {{QStringLiteral("readers"), QStringLiteral("Readers."), QStringLiteral("n")}, &TGenOptions::readers},
          {{QStringLiteral("loans"), QStringLiteral("Book loans."), QStringLiteral("n")}, &TGenOptions::loans},
          {{QStringLiteral("magazine-loans"), QStringLiteral("Periodical loans."), QStringLiteral("n")}, &TGenOptions::magazineLoans},
          {{QStringLiteral("reservations"), QStringLiteral("Reservations."), QStringLiteral("n")}, &TGenOptions::reservations},
          {{QStringLiteral("publishers"), QStringLiteral("Publishers."), QStringLiteral("n")}, &TGenOptions::publishers},
      },
      m_date(QStringLiteral("date"), QStringLiteral("Business date the data leads up to."), QStringLiteral("date")),
      m_seed(QStringLiteral("seed"), QStringLiteral("Random seed."), QStringLiteral("n"))
{
    for (const Count& c : m_counts)
        cli.addOption(c.option);
    cli.addOptions({m_date, m_seed});
}

bool TGenArgs::options(const QCommandLineParser& cli, TGenOptions* out, QString* error) const
{
    // A count is written through its member pointer only when given. Since toInt yields 0 on
    // failure, an unparsable value becomes 0, and a negative one is clamped to 0.
    for (const Count& c : m_counts)
        if (cli.isSet(c.option))
            out->*c.value = std::max(0, cli.value(c.option).toInt());
    // A --date that is not yyyy-MM-dd parses to an invalid QDate, which the check below rejects.
    // Without --date, the default of today stays.
    if (cli.isSet(m_date))
        out->businessDate = QDate::fromString(cli.value(m_date), Qt::ISODate);
    // A seed that does not parse becomes 0.
    if (cli.isSet(m_seed))
        out->seed = cli.value(m_seed).toULongLong();
    if (!out->businessDate.isValid()) {
        *error = QStringLiteral("--date must be yyyy-MM-dd");
        return false;
    }
    return true;
}

TLibraryGenerator::TLibraryGenerator(TDbConnection& conn, const TGenOptions& options) : m_conn(conn), m_opt(options) {}

QString TLibraryGenerator::Isbn13(std::uint64_t nine)
{
    // nine is reduced modulo 10^9 and zero-padded to nine digits. The digits are weighted 1,3,1,3…
    // Example: nine = 0 gives "978000000000" with sum 9 + 21 + 8 = 38, so the check digit is (10 −
    // 8) % 10 = 2 and the result is "9780000000002".
    const QString body = QStringLiteral("978") + QStringLiteral("%1").arg(nine % 1000000000ULL, 9, 10, QChar(u'0'));
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += body[i].digitValue() * (i % 2 ? 3 : 1);
    return body + QString::number((10 - sum % 10) % 10);
}

QString TLibraryGenerator::Isbn10Of(const QString& isbn13)
{
    // Takes the nine digits after the 978 prefix, weighted 10 down to 2. A check value of 10 is
    // written as X. Example: nine zeros give sum 0 and check (11 − 0) % 11 = 0, so "0000000000".
    const QString body = isbn13.mid(3, 9);
    int sum = 0;
    for (int i = 0; i < 9; ++i)
        sum += body[i].digitValue() * (10 - i);
    const int check = (11 - sum % 11) % 11;
    return body + (check == 10 ? QStringLiteral("X") : QString::number(check));
}

void TLibraryGenerator::BeginBulkLoad(TDbConnection& conn)
{
    if (conn.engine() == TDbEngine::SQLite) {
        // A bulk load into a database nobody else uses yet: no journal until the end.
        conn.execDirect(QStringLiteral("PRAGMA journal_mode=OFF"));
        conn.execDirect(QStringLiteral("PRAGMA synchronous=OFF"));
        // A negative cache_size is counted in KiB, so this is about 400 MB of page cache.
        conn.execDirect(QStringLiteral("PRAGMA cache_size=-400000"));
        // The sorts of the index builds in memory, on several cores.
        conn.execDirect(QStringLiteral("PRAGMA temp_store=MEMORY"));
        conn.execDirect(QStringLiteral("PRAGMA threads=4"));
    } else {
        // PostgreSQL's CREATE INDEX sorts within maintenance_work_mem, so the deferred index
        // builds get more room.
        conn.execDirect(QStringLiteral("SET maintenance_work_mem = '256MB'"));
    }
}

void TLibraryGenerator::EndBulkLoad(TDbConnection& conn)
{
    if (conn.engine() == TDbEngine::SQLite) {
        // Restores a durable journal before the database is handed over for everyday use.
        conn.execDirect(QStringLiteral("PRAGMA synchronous=NORMAL"));
        conn.execDirect(QStringLiteral("PRAGMA journal_mode=WAL"));
    }
    // Runs on both engines, after every row and index exists, so the planner's statistics describe
    // the finished data.
    conn.execDirect(QStringLiteral("ANALYZE"));
}

void TLibraryGenerator::Run(const std::function<void(const QString&)>& progress)
{
    // Progress is optional; with an empty function each step is silently skipped.
    auto say = [&](const QString& s) {
        if (progress)
            progress(s);
    };
    std::mt19937_64 rng(m_opt.seed);
    const QDate today = m_opt.businessDate;
    const int nTypes = int(std::size(kTypes));
    // Example: p = 0.15 is true when the draw modulo 10^6 is below 150000. Each call consumes one
    // draw.
    auto chance = [&](double p) { return double(rng() % 1000000) < p * 1000000.0; };

    // Trigger and index removal must come before the first row, or every row would update them one
    // by one.
    BeginBulkLoad(m_conn);
    const TBulkLoad::TPath path = m_opt.boundStatements ? TBulkLoad::TPath::Statements : TBulkLoad::TPath::Bulk;
    // The contains index and the counts by class are built once after the load rather than
    // row by row. The keys of the names' order are written with the rows, and checked by no
    // trigger meanwhile.
    TContainsIndex::DropTriggers(m_conn);
    TClassCounts::DropTriggers(m_conn);
    TOrderKeys::DropTriggers(m_conn);

    // The other indexes are built once after the load, each table's as soon as its rows are
    // all written (while they are still in the cache); the unique ones stay and check the keys
    // as rows arrive.
    QList<TDeferredIndex> secondary = DeferredIndexes(m_conn);
    // The statements were read from the catalogue just above, before the drop removes them. Each
    // CreateIndexes call below replays those of one table and takes them out of the list.
    DropIndexes(m_conn, secondary);

    // Classes to file items under: every class below a top-level class.
    QStringList classes;
    {
        // Only classes with a parent are filed under. The fallback class Z1 keeps the modulo pick
        // of a class from dividing by zero when the query finds none.
        auto q = m_conn.exec(QStringLiteral("SELECT SortCode FROM Type WHERE ParentKey <> '00' ORDER BY sKey"));
        while (q.next())
            classes << q.value(0).toString();
        if (classes.isEmpty())
            classes << QStringLiteral("Z1");
    }

    // Readers and their types.
    std::vector<int> readerType(std::size_t(m_opt.readers));
    std::vector<QString> readerName(std::size_t(m_opt.readers));
    // Readers are decided before the loans because a loan's limits come from the reader's type and
    // a book's Borrowman is the reader's name.
    for (int r = 0; r < m_opt.readers; ++r) {
        readerType[r] = int(rng() % nTypes);
        readerName[r] = QString::fromUtf8(pick(rng, kSurnames)) + QString::fromUtf8(pick(rng, kGiven)) +
                        (chance(0.6) ? QString::fromUtf8(pick(rng, kGiven)) : QString());
    }

    // Loans, decided before any row is written so that items and readers carry their state.
    const int nBooks = std::max(1, m_opt.books);
    const int nReaders = std::max(1, m_opt.readers);
    // Capped at half the copies, so the free-item probe below always ends soon. Example: 3000000
    // loans × 0.02 = 60000, below the cap of 500000 for a million copies.
    const int openTarget = std::min(int(m_opt.loans * m_opt.openShare), nBooks / 2);
    std::vector<TLoan> loans;
    loans.reserve(std::size_t(m_opt.loans));
    // Indexed by book: the reader holding the copy, or −1 when it is on the shelf, and how many
    // days ago that loan began.
    std::vector<std::int32_t> openReader(std::size_t(nBooks), -1);
    std::vector<std::int32_t> openDay(std::size_t(nBooks), 0);
    std::vector<std::int32_t> bookTimes(std::size_t(nBooks), 0);
    std::vector<std::int32_t> readerOpen(std::size_t(nReaders), 0), readerTimes(std::size_t(nReaders), 0),
        readerOverdue(std::size_t(nReaders), 0);
    // Latest borrow date per reader; stays invalid for a reader with no loans.
    std::vector<QDate> readerLast(static_cast<std::size_t>(nReaders));
    const std::vector<QString> bookCodes = codes(bookCode, nBooks), readerCodes = codes(readerCode, nReaders);
    // A fine of `over` tenths as the loans store it ("1.5"), each text made once.
    std::vector<QString> fines;
    // Example: over = 15 gives "1.5"; over = 3 gives "0.3". The vector grows to the largest value
    // asked for, and each text is built only on first use.
    auto fineText = [&fines](int over) {
        if (std::size_t(over) >= fines.size())
            fines.resize(std::size_t(over) + 1);
        QString& s = fines[std::size_t(over)];
        if (s.isNull())
            s = QStringLiteral("%1.%2").arg(over / 10).arg(over % 10);
        return s;
    };
    // Open loans: distinct items spread over the catalogue.
    for (int k = 0; k < openTarget; ++k) {
        int item = int(rng() % nBooks);
        // Linear probe to the next free copy. It ends because fewer than half the copies are on
        // loan.
        while (openReader[item] >= 0)
            item = (item + 1) % nBooks;
        int reader = int(rng() % nReaders);
        // Redraws up to 20 times for a reader below the type's cap; after that the last draw is
        // kept even if it exceeds the cap.
        for (int tries = 0; tries < 20 && readerOpen[reader] >= kTypes[readerType[reader]].ceQty; ++tries)
            reader = int(rng() % nReaders);
        // Between 0 and 119 days ago. An open loan is due at borrow date plus limitDay, so with a
        // 30-day limit any day above 30 is already overdue.
        const int day = int(rng() % 120);   // some of them are overdue by now
        openReader[item] = reader;
        openDay[item] = day;
        ++readerOpen[reader];
        loans.push_back({item, reader, day, -1});
    }
    // Returned loans over the last five years.
    while (int(loans.size()) < m_opt.loans) {
        const int item = int(rng() % nBooks);
        const int reader = int(rng() % nReaders);
        // Usually kept 1 to 45 days; with a 15% chance, 1 to 150 days, which produces the overdue
        // returns.
        const int kept = 1 + int(rng() % (chance(0.15) ? 150 : 45));
        // Example: kept = 10 and a draw of 0 give day 11, so the copy was borrowed 11 days ago and
        // returned yesterday. Every returned loan therefore ends before the business date.
        const int day = kept + 1 + int(rng() % 1800);
        loans.push_back({item, reader, day, std::int16_t(kept)});
    }
    // Counters for the reader and book rows. Times counts every loan, open or returned.
    for (const TLoan& l : loans) {
        ++bookTimes[l.item];
        ++readerTimes[l.reader];
        const QDate d = today.addDays(-l.borrowDay);
        if (!readerLast[l.reader].isValid() || readerLast[l.reader] < d)
            readerLast[l.reader] = d;
        // Open loans carry keptDays −1, so Overdue counts only returned loans kept longer than the
        // type's limitDay.
        if (l.keptDays > kTypes[readerType[l.reader]].limitDay)
            ++readerOverdue[l.reader];
    }

    say(QStringLiteral("reader types and publishers"));
    {
        TBulkLoad b(m_conn, path, QStringLiteral("ReaderType"),
                 {QStringLiteral("Code"), QStringLiteral("CeQty"), QStringLiteral("LimitDay"), QStringLiteral("RenewTime"),
                  QStringLiteral("IsLimit"), QStringLiteral("CeQty1"), QStringLiteral("LimitDay1"), QStringLiteral("IsLimit1")});
        for (const TReaderType& t : kTypes)
            b.add({QString::fromUtf8(t.code), t.ceQty, t.limitDay, t.renewTime, t.isLimit, t.ceQty1, t.limitDay1, t.isLimit});
        b.finish();
    }
    QStringList publishers;
    {
        TBulkLoad b(m_conn, path, QStringLiteral("BookPub"), {QStringLiteral("Code"), QStringLiteral("Isbn")});
        for (int p = 0; p < m_opt.publishers; ++p) {
            // Example: p = 205 gives city 205 % 20 = 5 and kind (205 / 20) % 10 = 0. That name
            // already exists for p = 5, so from 200 on the number is appended to keep the names
            // distinct.
            QString name = QString::fromUtf8(kPubCities[p % std::size(kPubCities)]) +
                           QString::fromUtf8(kPubKinds[(p / std::size(kPubCities)) % std::size(kPubKinds)]);
            if (p >= int(std::size(kPubCities) * std::size(kPubKinds)))
                name += QString::number(p);
            publishers << name;
            // The publisher's ISBN prefix grows with p, starting at 978-7-5000.
            b.add({name, QStringLiteral("978-7-%1").arg(5000 + p)});
        }
        b.finish();
    }

    say(QStringLiteral("%1 readers").arg(m_opt.readers));
    {
        const QStringList columns{QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("Sax"), QStringLiteral("SortCode"),
                                  QStringLiteral("RegDate"), QStringLiteral("Department"), QStringLiteral("HandTel"),
                                  QStringLiteral("Isstop"), QStringLiteral("DepoSum"), QStringLiteral("Times"), QStringLiteral("BookQty"),
                                  QStringLiteral("Overdue"), QStringLiteral("BorrowDate")};
        // The key columns of the names' order are appended to the column list, so Append must
        // extend each row to match before add.
        TOrderKeyBinder keys(m_conn.engine(), QStringLiteral("Readerinfo"), columns);
        TBulkLoad b(m_conn, path, QStringLiteral("Readerinfo"), columns + keys.KeyColumns());
        for (int r = 0; r < m_opt.readers; ++r) {
            // Values follow the columns list in order. DepoSum is a fixed 100.0, and the phone
            // number is 13 followed by nine zero-padded digits.
            QVariantList row{readerCodes[std::size_t(r)], readerName[r], chance(0.5) ? QStringLiteral("男") : QStringLiteral("女"),
                             QString::fromUtf8(kTypes[readerType[r]].code), today.addDays(-int(rng() % 2500)),
                             QString::fromUtf8(pick(rng, kDepts)), QStringLiteral("13%1").arg(rng() % 1000000000ULL, 9, 10, QChar(u'0')),
                             chance(0.01), 100.0, readerTimes[r], readerOpen[r], readerOverdue[r], DateValue(readerLast[r])};
            keys.Append(row, &row);
            b.add(row);
        }
        b.finish();
    }
    // Readerinfo's indexes are built now, while its rows are still in the cache.
    CreateIndexes(m_conn, &secondary, QStringLiteral("Readerinfo"));

    say(QStringLiteral("%1 book copies").arg(nBooks));
    {
        const QStringList columns{QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("SortCode"), QStringLiteral("SortNum"),
                                  QStringLiteral("Scode"), QStringLiteral("Publisher"), QStringLiteral("Writer"), QStringLiteral("BookPrice"),
                                  QStringLiteral("BookPage"), QStringLiteral("BookIsbn"), QStringLiteral("RegDate"), QStringLiteral("PubDate"),
                                  QStringLiteral("IsLimit"), QStringLiteral("IsOut"), QStringLiteral("Borrowman"), QStringLiteral("BorrowDate"),
                                  QStringLiteral("Times")};
        TOrderKeyBinder keys(m_conn.engine(), QStringLiteral("Bookinfo"), columns);
        TBulkLoad b(m_conn, path, QStringLiteral("Bookinfo"), columns + keys.KeyColumns());
        QVariantList row;
        int i = 0;
        std::uint64_t title = 0;
        // i counts copies and title counts titles, so one title's data is shared by its one to
        // three copies.
        while (i < nBooks) {
            // One title, one to three copies.
            ++title;
            const QString name = QString::fromUtf8(pick(rng, kTitleHead)) + QString::fromUtf8(pick(rng, kTitleTopic)) +
                                 QString::fromUtf8(pick(rng, kTitleTail)) + (chance(0.3) ? QStringLiteral("（第%1版）").arg(1 + rng() % 5) : QString());
            const QString cls = classes[int(rng() % classes.size())];
            const QString num = QString::number(1 + rng() % 999);
            // Example: title 1 gives 7919 + 100000000 = 100007919, which Isbn13 turns into
            // 978100007919 plus a check digit. The multiplier spreads successive titles apart.
            const QString isbn13 = Isbn13(title * 7919ULL + 100000000ULL);
            QString isbn;
            // The stored ISBN is written in one of four forms: plain 13 digits, plain 10,
            // hyphenated 13, or hyphenated 10.
            switch (rng() % 4) {
            case 0: isbn = isbn13; break;
            case 1: isbn = Isbn10Of(isbn13); break;
            // Split 3-1-4-4-1. For title 1 this is 978-1-0000-7919 followed by the check digit.
            case 2: isbn = isbn13.left(3) + u'-' + isbn13.mid(3, 1) + u'-' + isbn13.mid(4, 4) + u'-' + isbn13.mid(8, 4) + u'-' + isbn13.right(1); break;
            // The 10-digit form split 1-4-4-1.
            default: { const QString t = Isbn10Of(isbn13); isbn = t.left(1) + u'-' + t.mid(1, 4) + u'-' + t.mid(5, 4) + u'-' + t.right(1); }
            }
            const QString writer = QString::fromUtf8(pick(rng, kSurnames)) + QString::fromUtf8(pick(rng, kGiven)) + QString::fromUtf8(pick(rng, kGiven));
            // With no publishers the column gets a null text.
            const QString pub = publishers.isEmpty() ? QString() : publishers[int(rng() % publishers.size())];
            // Prices run from 10.00 to 129.99.
            const double price = double(10 + rng() % 120) + double(rng() % 100) / 100.0;
            const QDate reg = today.addDays(-int(rng() % 3650));
            const bool limited = chance(0.03);
            const int copies = 1 + int(rng() % 3);
            // The i < nBooks test cuts the last title short so exactly nBooks copies are written.
            for (int c = 0; c < copies && i < nBooks; ++c, ++i) {
                // The copy index is the same number the loans use for item, so the state,
                // borrower, date and Times of each copy match the loan rows.
                const int reader = openReader[i];
                row = {bookCodes[std::size_t(i)], name, cls, num, cls + u'/' + num, pub, writer, price, QString::number(100 + rng() % 600),
                       isbn, reg, QString::number(1990 + rng() % 36), limited ? QStringLiteral("限制") : QString(),
                       reader >= 0 ? ItemState::OnLoan : QString(), reader >= 0 ? readerName[reader] : QString(),
                       reader >= 0 ? DateValue(today.addDays(-openDay[i])) : DateValue(QDate()), bookTimes[i]};
                keys.Append(row, &row);
                b.add(row);
            }
        }
        b.finish();
    }
    CreateIndexes(m_conn, &secondary, QStringLiteral("Bookinfo"));

    say(QStringLiteral("%1 periodical copies").arg(m_opt.magazines));
    {
        const QStringList columns{QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("SortCode"), QStringLiteral("Publisher"),
                                  QStringLiteral("PubDate"), QStringLiteral("Pubfreq"), QStringLiteral("Orderyear"), QStringLiteral("PeriodNo"),
                                  QStringLiteral("IsNew"), QStringLiteral("BookPrice"), QStringLiteral("BookIsbn"), QStringLiteral("RegDate")};
        TOrderKeyBinder keys(m_conn.engine(), QStringLiteral("Magzinfo"), columns);
        TBulkLoad b(m_conn, path, QStringLiteral("Magzinfo"), columns + keys.KeyColumns());
        for (int m = 0; m < m_opt.magazines; ++m) {
            // The title index picks the name, the publisher (title modulo the publisher count) and
            // the ISSN number together, so copies of one title agree on all three.
            const int title = int(rng() % std::size(kMagazines));
            const QDate pub = today.addDays(-int(rng() % 1500));
            QVariantList row{magzCode(m), QString::fromUtf8(kMagazines[title]), QStringLiteral("Z6"),
                             publishers.isEmpty() ? QString() : publishers[title % publishers.size()], pub, QString::fromUtf8(pick(rng, kFreq)),
                             QString::number(pub.year()), QString::number(1 + rng() % 24), pub.daysTo(today) < 365,
                             double(5 + rng() % 30), QStringLiteral("ISSN 1000-%1").arg(1000 + title), pub};
            keys.Append(row, &row);
            b.add(row);
        }
        b.finish();
    }
    CreateIndexes(m_conn, &secondary, QStringLiteral("Magzinfo"));

    say(QStringLiteral("%1 book loans").arg(loans.size()));
    const QStringList loanCols{QStringLiteral("Code"), QStringLiteral("Rcode"), QStringLiteral("State"), QStringLiteral("BorrowDate"),
                               QStringLiteral("ReturnDate"), QStringLiteral("ExceedDay"), QStringLiteral("ExceedFund"),
                               QStringLiteral("IsPay"), QStringLiteral("Operator")};
    {
        TBulkLoad b(m_conn, path, QStringLiteral("Borrowinfo"), loanCols);
        const QString open = LoanState::Open, back = LoanState::Returned, op = QStringLiteral("系统管理员");
        for (const TLoan& l : loans) {
            const QDate borrowed = today.addDays(-l.borrowDay);
            const int limit = kTypes[readerType[l.reader]].limitDay;
            if (l.keptDays < 0) {
                // For an open loan, ReturnDate is the due date (borrow date plus the type's
                // limit), with no overdue days, a fine of "0", and not paid.
                b.add({bookCodes[std::size_t(l.item)], readerCodes[std::size_t(l.reader)], open, borrowed, borrowed.addDays(limit), 0.0,
                       QStringLiteral("0"), false, op});
            } else {
                // Days beyond the type's limit, never below 0. Example: kept 45 with limit 30
                // gives 15, stored as 15.0 days and a fine text of "1.5".
                const int over = std::max(0, l.keptDays - limit);
                // The payment draw is taken only for overdue loans, because && short-circuits.
                // Reordering the condition would change every later row for the same seed.
                b.add({bookCodes[std::size_t(l.item)], readerCodes[std::size_t(l.reader)], back, borrowed, borrowed.addDays(l.keptDays), double(over),
                       fineText(over), over > 0 && chance(0.7), op});
            }
        }
        b.finish();
    }
    // The swap frees the loans' memory, which is no longer needed once the loan rows are written.
    std::vector<TLoan>().swap(loans);

    say(QStringLiteral("%1 reservations").arg(m_opt.reservations));
    {
        // A second load into Borrowinfo that gives only five columns; the other columns get no
        // value from this load.
        TBulkLoad b(m_conn, path, QStringLiteral("Borrowinfo"),
                 {QStringLiteral("Code"), QStringLiteral("Rcode"), QStringLiteral("State"), QStringLiteral("BorrowDate"),
                  QStringLiteral("Operator")});
        // openTarget > 0 means at least one copy is on loan, so the probe below ends. With no open
        // loans, no reservations are written.
        for (int k = 0; k < m_opt.reservations && openTarget > 0; ++k) {
            int item = int(rng() % nBooks);
            // Reservations go only to copies currently on loan, found by probing forward from a
            // random copy.
            while (openReader[item] < 0)
                item = (item + 1) % nBooks;
            int reader = int(rng() % nReaders);
            // Moves the reservation to the next reader when the draw lands on the copy's own
            // borrower.
            if (reader == openReader[item])
                reader = (reader + 1) % nReaders;
            b.add({bookCodes[std::size_t(item)], readerCodes[std::size_t(reader)], LoanState::Reserved, today.addDays(-int(rng() % 30)),
                   QStringLiteral("系统管理员")});
        }
        b.finish();
    }
    // Reservations are loan rows too: the loans' indexes follow both.
    say(QStringLiteral("indexes of the book loans"));
    // Runs only after the reservations, so the table's indexes are built once over both loads.
    CreateIndexes(m_conn, &secondary, QStringLiteral("Borrowinfo"));

    say(QStringLiteral("%1 periodical loans").arg(m_opt.magazineLoans));
    // Skipped when there are no periodicals, since picking a copy takes a draw modulo
    // m_opt.magazines.
    if (m_opt.magazines > 0) {
        TBulkLoad b(m_conn, path, QStringLiteral("Borrowinfo1"), loanCols);
        for (int k = 0; k < m_opt.magazineLoans; ++k) {
            const int reader = int(rng() % nReaders);
            const int kept = 1 + int(rng() % 20);
            // As with book loans, kept + 1 days or more back, so every return falls before the
            // business date.
            const QDate borrowed = today.addDays(-(kept + 1 + int(rng() % 1400)));
            // Periodical loans use the type's limitDay1, not the book limit.
            const int over = std::max(0, kept - kTypes[readerType[reader]].limitDay1);
            // IsPay is true for every overdue periodical loan; no draw is taken for it.
            b.add({magzCode(int(rng() % m_opt.magazines)), readerCodes[std::size_t(reader)], LoanState::Returned, borrowed,
                   borrowed.addDays(kept), double(over), fineText(over), over > 0,
                   QStringLiteral("系统管理员")});
        }
        b.finish();
    }
    // Called even when the load above was skipped, so Borrowinfo1's indexes are still restored.
    CreateIndexes(m_conn, &secondary, QStringLiteral("Borrowinfo1"));

    say(QStringLiteral("%1 indexes of the other tables").arg(secondary.size()));
    // Builds every deferred index not yet taken out of the list by the per-table calls.
    CreateIndexes(m_conn, secondary);
    say(QStringLiteral("contains index"));
    // The contains index and class counts are built from the finished tables, and the order-key
    // triggers return only once no more rows are bulk-written.
    TContainsIndex::Rebuild(m_conn);
    TOrderKeys::CreateTriggers(m_conn);
    say(QStringLiteral("counts by class"));
    TClassCounts::Rebuild(m_conn);

    say(QStringLiteral("statistics"));
    // Last, so the statistics gathered by ANALYZE cover all rows and indexes.
    EndBulkLoad(m_conn);
    say(QStringLiteral("done"));
}
