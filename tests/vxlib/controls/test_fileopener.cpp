// A file the program wrote is opened by the desktop's opener, run by the program's seam, whose
// exit status tells whether a program took the file. The opener is played by a script on PATH.

#include "EnvScope.h"
#include "uMsgSeam.h"
#include "uWidgetMsgSeam.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
// The program's own seam, its boxes recorded rather than shown.
class TRecordingWidgetSeam : public TWidgetMsgSeam {
public:
    TRecordingWidgetSeam() { SetMsgSeam(this); }
    ~TRecordingWidgetSeam() override { SetMsgSeam(nullptr); }
    TMsgButton message(const TMsgBox& box) override
    {
        shown << box;
        return box.defaultButton;
    }
    QStringList texts() const
    {
        QStringList out;
        for (const TMsgBox& b : shown)
            out << b.text;
        return out;
    }
    QList<TMsgBox> shown;
};

// The opener the seam started and has not let go yet.
QProcess* runningOpener()
{
    return QCoreApplication::instance()->findChild<QProcess*>(u"FileOpener"_s, Qt::FindDirectChildrenOnly);
}

// A desktop opener on PATH (first) that writes its arguments, one a line, beside itself and
// exits with `status`; `interpreter` may name a program that does not exist (the opener then
// cannot be started).
void InstallOpener(const QTemporaryDir& dir, int status, const QByteArray& interpreter = "/bin/sh")
{
    QFile script(dir.filePath(u"xdg-open"_s));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const QByteArray args = QFile::encodeName(dir.filePath(u"args"_s));
    script.write("#!" + interpreter + "\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + args + "'\nexit "
                 + QByteArray::number(status) + "\n");
    script.close();
    ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// Where the desktop's opener finds no program for the file (a desktop without an office program;
// QDesktopServices reports only that the opener started), the operator is told where the file
// is, once the opener has ended; where a program took it, nothing is said.
TEST(DesktopOpener, AFileNoProgramTakesIsToldWhereItWasWritten)
{
    struct Case {
        const char* what;
        int status;
        QByteArray interpreter;
        bool told;
    };
    const Case cases[] = {
        {"a program took the file", 0, "/bin/sh", false},
        {"no program for the file's type", 3, "/bin/sh", true},
        {"the program failed to open it", 4, "/bin/sh", true},
        {"the opener cannot be started", 0, "/nonexistent/sh", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir bin;
        ASSERT_TRUE(bin.isValid());
        InstallOpener(bin, c.status, c.interpreter);
        TEnvScope path("PATH", QFile::encodeName(bin.path()) + ':' + qgetenv("PATH"));
        TRecordingWidgetSeam seam;
        const QString file = bin.filePath(u"借书 清单.xlsx"_s);

        OpenWrittenFile(file);
        EXPECT_TRUE(seam.shown.isEmpty()) << "nothing is said before the opener ended";
        QPointer<QProcess> opener = runningOpener();
        ASSERT_FALSE(opener.isNull()) << "the seam runs the desktop's opener itself";
        opener->waitForFinished(-1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(opener.isNull()) << "the opener is let go once it ended";

        const QString told = u"本机没有可以打开此文件的程序。文件已保存在：\n"_s + QDir::toNativeSeparators(file);
        EXPECT_EQ(seam.texts(), c.told ? QStringList{told} : QStringList());
        if (c.told) {
            ASSERT_EQ(seam.shown.size(), 1);
            EXPECT_EQ(seam.shown[0].icon, TMsgIcon::Information);
        }
        if (c.interpreter == "/bin/sh") {
            EXPECT_EQ(ReadAll(bin.filePath(u"args"_s)), file.toUtf8() + '\n')
                << "the file is the opener's one argument";
        }
    }
}
