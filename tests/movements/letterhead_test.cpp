// The store's header and footer pictures on a printed movement document:
// printed when the store has them, no room taken when it has not.
#include "MovementFixture.h"

#include "movements/dlg_MovementPrint.h"
#include "tests/platform/report/ReportTestUtil.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

TEST_F(MovementTest, TheStoresLetterheadPicturesPrintOnMovementDocuments)
{
    QTemporaryDir root;
    FORM = root.filePath("forms");
    auto dm = module("O");
    const QString id = dm->NewDocument();
    ASSERT_TRUE(dm->AddLines(id, "H", {line("P1", 2, 2.5)}));
    // The status is written straight to the table, so the test prints without running a posting.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'P' WHERE S_ID = ?", {id});
    dm->CurrentId = id;
    // Prints the document anew on each call and counts its pictures. pdfimages puts two heading
    // lines before its rows, so two lines of output mean no picture.
    const auto images = [&] {
        const QString pdf = movements::DirectPrintMovementToPdf(dm->description(), *dm, root.filePath("pdf"));
        EXPECT_FALSE(pdf.isEmpty());
        return reporttest::run("pdfimages", {"-list", pdf}).split('\n', Qt::SkipEmptyParts).size() - 2;
    };
    // The store keeps a picture as the base64 text of a PNG.
    const auto picture = [](const QColor &colour) {
        QImage img(240, 40, QImage::Format_RGB32);
        img.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "PNG");
        return QString::fromLatin1(bytes.toBase64());
    };
    // Shows that the document has no pictures of its own, so the later counts come from the
    // letterhead alone.
    EXPECT_EQ(images(), 0);
    db::exec(sys(), "UPDATE MAS_STORE SET M_HEADER = ? WHERE M_CODE = 'S01'", {picture(Qt::darkBlue)});
    EXPECT_EQ(images(), 1);
    db::exec(sys(), "UPDATE MAS_STORE SET M_FOOTER = ? WHERE M_CODE = 'S01'", {picture(Qt::darkGreen)});
    EXPECT_EQ(images(), 2);
    // The folder FORM points into is deleted together with root.
    FORM.clear();
}
