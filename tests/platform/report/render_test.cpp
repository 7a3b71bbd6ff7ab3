// Rendering over real datasets: a listing read back from its PDF, barcodes
// decoded from the printed page, stretching memos, groups with totals,
// sub-reports over detail datasets, band handlers, CSV and text exports.
#include "ReportTestUtil.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/report/Barcode.h"
#include "platform/report/Engine.h"
#include "platform/report/Preview.h"
#include "platform/report/Report.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QTimer>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QRegularExpression>
#include "platform/db/Sql.h"
#include <QTemporaryDir>
#include <future>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

using namespace report;

namespace {

Element field(const QString &name, const QString &fieldName, double x, double w, Align a = Align::Left)
{
    Element e;
    e.kind = ElementKind::Field;
    e.name = name;
    e.field = fieldName;
    e.x = x;
    e.width = w;
    e.align = a;
    return e;
}

Element label(const QString &name, const QString &text, double x, double y, double w = 40)
{
    Element e;
    e.kind = ElementKind::Label;
    e.name = name;
    e.text = text;
    e.x = x;
    e.y = y;
    e.width = w;
    return e;
}

Band band(BandKind kind, double height, std::vector<Element> elements, const QString &group = QString())
{
    Band b;
    b.kind = kind;
    b.height = height;
    b.elements = std::move(elements);
    b.groupField = group;
    return b;
}

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = env.db("POSTMP");
        db::runScript(db, R"(
CREATE TABLE RPT_GROUP (
  M_CODE  VARCHAR(10) NOT NULL,
  M_DESC  VARCHAR(40),
  M_ODESC VARCHAR(40),
  M_KIND  VARCHAR(5),
  M_QTY   NUMERIC(15,3),
  M_BAR   VARCHAR(20),
  M_NOTE  VARCHAR(2000),
  M_FLAG  CHAR(1),
  CONSTRAINT PK_RPT_GROUP PRIMARY KEY (M_CODE)
);
)");
    }

    void fill(int rows)
    {
        db::Transaction tx(db);
        for (int i = 1; i <= rows; ++i)
            db::exec(db, "INSERT INTO RPT_GROUP (M_CODE, M_DESC, M_ODESC, M_KIND, M_QTY, M_FLAG) VALUES (?, ?, ?, ?, ?, ?)",
                     {QString("SG%1").arg(i, 4, 10, QChar('0')), QString("Group number %1").arg(i),
                      QString("Other %1").arg(i), QString("K%1").arg((i - 1) / 4), i * 1.5, i % 2 ? "T" : "F"});
        tx.commit();
    }

    void add(const QString &code, const QString &kind, double qty, const QString &note = QString(),
             const QString &bar = QString())
    {
        db::execSql(db, "INSERT INTO RPT_GROUP (M_CODE, M_DESC, M_KIND, M_QTY, M_NOTE, M_BAR) VALUES (?, ?, ?, ?, ?, ?)",
                    {code, "Desc " + code, kind, qty, note.isEmpty() ? QVariant() : QVariant(note),
                     bar.isEmpty() ? QVariant() : QVariant(bar)});
    }

    QString pdf(const QString &name) const { return dir.path() + "/" + name; }

    // The rows of RPT_GROUP in code order, open.
    std::unique_ptr<db::Table> openGroups()
    {
        auto t = std::make_unique<db::Table>(db, "RPT_GROUP");
        t->setIndexFieldNames("M_CODE");
        t->open();
        return t;
    }

    testsupport::TestEnv env;
    db::Database db;
    QTemporaryDir dir;
};

std::vector<Column> groupColumns()
{
    return {{"M_CODE", "CODE", 30, QString(), Align::Left},
            {"M_DESC", "DESCRIPTION", 70, QString(), Align::Left},
            {"M_ODESC", "OTHER DESCRIPTION", 70, QString(), Align::Left}};
}

TEST_F(RenderTest, ListingOfAThousandRowsReadsBackFromThePdf)
{
    fill(1000);
    db::Table t(db, "RPT_GROUP");
    t.setIndexFieldNames("M_CODE");
    t.open();
    t.setRow(500);   // the window's position is kept

    Report r(defaultListing("Store Group Listing", groupColumns()), &t);
    EXPECT_TRUE(r.setLabel("ppLblName", "ACME RETAIL SDN BHD 12345-X"));
    EXPECT_TRUE(r.setLabel("ppLblUser", "* [ ADM ] Administrator *"));
    EXPECT_FALSE(r.setLabel("ppLblMissing", "x"));
    r.renderPdf(pdf("listing.pdf"));
    EXPECT_EQ(t.row(), 500);

    const int n = r.pageCount();
    ASSERT_GT(n, 10);
    const QStringList pages = reporttest::pdfPages(pdf("listing.pdf"));
    ASSERT_EQ(pages.size(), n);
    EXPECT_TRUE(pages.first().contains("Store Group Listing"));
    EXPECT_TRUE(pages.first().contains("ACME RETAIL SDN BHD 12345-X"));
    EXPECT_FALSE(pages[1].contains("Store Group Listing"));   // the title prints once
    for (int p = 0; p < n; ++p) {
        for (const char *caption : {"CODE", "DESCRIPTION", "OTHER DESCRIPTION"})
            EXPECT_TRUE(pages[p].contains(caption)) << "page " << p + 1;
        EXPECT_TRUE(pages[p].contains(QString("Page %1 of %2").arg(p + 1).arg(n))) << "page " << p + 1;
        EXPECT_TRUE(pages[p].contains("* [ ADM ] Administrator *"));
    }
    // Every code once, in the table's order, none lost or doubled at page breaks.
    QStringList codes;
    QRegularExpression re("\\bSG\\d{4}\\b");
    for (const QString &p : pages)
        for (auto it = re.globalMatch(p); it.hasNext();)
            codes << it.next().captured();
    ASSERT_EQ(codes.size(), 1000);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(codes[i], QString("SG%1").arg(i + 1, 4, 10, QChar('0')));
    EXPECT_TRUE(pages.first().contains("Group number 1 "));
    EXPECT_TRUE(pages.last().contains("Other 1000"));

    // Nothing is drawn over the page footer.
    const double footerTop = 297 - 6.35 - 9;
    for (int p = 0; p < n; ++p) {
        for (const auto &it : r.engine().page(p).items) {
            if (it.element->name.startsWith("ppDBText")) {
                ASSERT_LE(it.rect.bottom(), footerTop + 0.001);
            }
        }
    }
}

TEST_F(RenderTest, ListingFollowsTheDatasetsFilterAndOrder)
{
    fill(40);
    db::Table t(db, "RPT_GROUP");
    t.setIndexFieldNames("M_DESC");
    t.setFilter("M_FLAG = 'T'");
    t.setFiltered(true);
    t.open();
    Report r(defaultListing("Filtered", groupColumns()), &t);
    r.exportCsv(pdf("list.csv"));
    QFile f(pdf("list.csv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 21);
    EXPECT_EQ(lines[0], "M_CODE,M_DESC,M_ODESC");
    // Ordered by description: "Group number 1", "Group number 11", "Group number 13" ...
    EXPECT_EQ(lines[1], "SG0001,Group number 1,Other 1");
    EXPECT_EQ(lines[2], "SG0011,Group number 11,Other 11");
    for (const QString &l : lines.mid(1))
        EXPECT_EQ(l.section(',', 0, 0).right(1).toInt() % 2, 1) << l.toStdString();
}

TEST_F(RenderTest, BarcodesDecodeFromThePrintedPage)
{
    add("A1", "K", 1, QString(), "590123412345");
    db::Table t(db, "RPT_GROUP");
    t.open();
    Template tpl;
    tpl.name = "Barcodes";
    Element ean;
    ean.kind = ElementKind::Barcode;
    ean.name = "bcEan";
    ean.field = "M_BAR";
    ean.barcode = BarcodeType::Ean13;
    ean.x = 10, ean.y = 5, ean.width = 45, ean.height = 22;
    Element c128;
    c128.kind = ElementKind::Barcode;
    c128.name = "bcCode";
    c128.text = "DRV-2024/0042";
    c128.barcode = BarcodeType::Code128;
    c128.x = 10, c128.y = 40, c128.width = 70, c128.height = 18;
    Element ean8 = ean;
    ean8.name = "bcEan8";
    ean8.field.clear();
    ean8.text = "9638507";
    ean8.barcode = BarcodeType::Ean8;
    ean8.y = 70;
    ean8.width = 35;
    tpl.bands.push_back(band(BandKind::Detail, 100, {ean, c128, ean8}));
    Report r(tpl, &t);
    r.renderPdf(pdf("bars.pdf"));
    const QStringList found = reporttest::decodeBarcodes(pdf("bars.pdf"), dir.path());
    EXPECT_EQ(found, QStringList({"CODE-128:DRV-2024/0042", "EAN-13:5901234123457", "EAN-8:96385074"}));
    // The digits are printed under the bars.
    EXPECT_TRUE(reporttest::pdfText(pdf("bars.pdf"), false).remove(' ').contains("5901234123457"));
}

TEST_F(RenderTest, BadBarcodeDataIsShownInsteadOfBars)
{
    struct Case { BarcodeType type; const char *data; const char *error; };
    const Case cases[] = {
        {BarcodeType::Ean13, "123", "EAN-13 needs 12 or 13 digits"},
        {BarcodeType::Ean8, "12345678901", "EAN-8 needs 7 or 8 digits"},
        {BarcodeType::Ean13, "59012341234AB", "EAN-13 needs 12 or 13 digits"},
        {BarcodeType::Ean13, "590123412345", ""},     // the body: its digit is added
        {BarcodeType::Ean13, "5901234123457", ""},
        {BarcodeType::Ean13, "5901234123458", "EAN-13 check digit should be 7"},
        {BarcodeType::Ean13, "4006381333930", "EAN-13 check digit should be 1"},
        {BarcodeType::Ean8, "9638507", ""},
        {BarcodeType::Ean8, "96385074", ""},
        {BarcodeType::Ean8, "96385070", "EAN-8 check digit should be 4"},
        {BarcodeType::Code128, "ABC-1", ""},
    };
    for (const Case &c : cases) {
        const QString error = barcodeError(c.type, c.data);
        if (*c.error)
            EXPECT_TRUE(error.startsWith(c.error)) << c.data << ": " << error.toStdString();
        else
            EXPECT_TRUE(error.isEmpty()) << c.data << ": " << error.toStdString();
    }
    // the routine the item codes use too
    EXPECT_EQ(eanCheckDigit(u"400638133393"), 1);
    EXPECT_EQ(eanCheckDigit(u"7351353"), 7);
    EXPECT_EQ(eanCheckDigit(u"73513X3"), -1);
    EXPECT_EQ(eanCheckDigit(u""), -1);
}

// An image element names a FIFO (or a folder): the layout reads no
// picture from it and goes on; it does not wait for a writer.
TEST_F(RenderTest, AnImageIsReadOnlyFromARegularFile)
{
    add("M1", "K", 1, "note");
    db::Table t(db, "RPT_GROUP");
    t.setIndexFieldNames("M_CODE");
    t.open();
    const QString fifo = pdf("picture.jpg");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    Template tpl;
    tpl.name = "Pictures";
    std::vector<Element> elements;
    for (const auto &[name, path] : {std::pair{"ppFifo", fifo}, {"ppFolder", QFileInfo(fifo).absolutePath()}}) {
        Element image;
        image.kind = ElementKind::Image;
        image.name = name;
        image.file = path;
        image.x = 0, image.y = 0, image.width = 20, image.height = 10;
        elements.push_back(image);
    }
    elements.push_back(field("ppCode", "M_CODE", 30, 25));
    tpl.bands.push_back(band(BandKind::Detail, 12, elements));
    Report r(tpl, &t);
    std::future<size_t> laid = std::async(std::launch::async, [&] { return size_t(r.pageCount()); });
    if (laid.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // let the layout's open of the FIFO return, so the test ends
        const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
        ADD_FAILURE() << "the layout waited on the FIFO";
    }
    EXPECT_EQ(laid.get(), 1u);
}

TEST_F(RenderTest, StretchingMemoPushesTheRestOfItsBandAndTheNextRows)
{
    const QString longText = QString("word ").repeated(120).trimmed();
    add("M1", "K", 1, longText);
    add("M2", "K", 2, "short");
    db::Table t(db, "RPT_GROUP");
    t.setIndexFieldNames("M_CODE");
    t.open();
    Element memo;
    memo.kind = ElementKind::Memo;
    memo.name = "ppMemo";
    memo.field = "M_NOTE";
    memo.stretch = true;
    memo.x = 30, memo.y = 0, memo.width = 60, memo.height = 5;
    Element under = label("ppLblUnder", "END OF NOTE", 30, 6);
    Template tpl;
    tpl.name = "Memo";
    tpl.bands.push_back(band(BandKind::Detail, 12, {field("ppCode", "M_CODE", 0, 25), memo, under}));
    Report r(tpl, &t);
    r.renderPdf(pdf("memo.pdf"));
    const auto &items = r.engine().page(0).items;
    auto find = [&](const QString &name, int nth) -> const Item * {
        for (const Item &it : items)
            if (it.element->name == name && nth-- == 0)
                return &it;
        return nullptr;
    };
    const Item *memo1 = find("ppMemo", 0), *under1 = find("ppLblUnder", 0), *code2 = find("ppCode", 1);
    ASSERT_TRUE(memo1 && under1 && code2);
    const double grow = memo1->rect.height() - 5;
    EXPECT_GT(grow, 20);   // 120 words in 60 mm need many lines
    EXPECT_NEAR(under1->rect.top(), memo1->rect.top() + 6 + grow, 0.01);
    EXPECT_NEAR(code2->rect.top(), memo1->rect.top() + 12 + grow, 0.01);
    const Item *memo2 = find("ppMemo", 1);
    ASSERT_TRUE(memo2);
    EXPECT_NEAR(memo2->rect.height(), 5, 0.01);   // a short text keeps the height
    EXPECT_EQ(reporttest::pdfText(pdf("memo.pdf"), false).count("word"), 120);
}

TEST_F(RenderTest, GroupsPrintHeadersFootersAndTotals)
{
    add("A1", "AA", 1.5);
    add("A2", "AA", 2);
    add("B1", "BB", 10);
    add("C1", "CC", 4);
    add("C2", "CC", 4.25);
    add("C3", "CC", 1);
    db::Table t(db, "RPT_GROUP");
    t.setIndexFieldNames("M_KIND;M_CODE");
    t.open();
    Template tpl;
    tpl.name = "Groups";
    Element count = field("ppCount", "M_CODE", 40, 20);
    count.aggregate = Aggregate::Count;
    Element sum = field("ppSum", "M_QTY", 70, 30, Align::Right);
    sum.aggregate = Aggregate::Sum;
    sum.format = "#,##0.00";
    Element grand = sum;
    grand.name = "ppGrand";
    tpl.bands.push_back(band(BandKind::GroupHeader, 6, {label("ppLblKind", "KIND", 0, 0, 15), field("ppKind", "M_KIND", 16, 20)}, "M_KIND"));
    tpl.bands.push_back(band(BandKind::Detail, 5, {field("ppCode", "M_CODE", 5, 20), field("ppQty", "M_QTY", 70, 30, Align::Right)}));
    tpl.bands.push_back(band(BandKind::GroupFooter, 6, {label("ppLblEnd", "ITEMS", 20, 0, 18), count, sum}, "M_KIND"));
    tpl.bands.push_back(band(BandKind::Summary, 6, {label("ppLblTotal", "TOTAL", 20, 0), grand}));
    Report r(tpl, &t);
    r.exportText(pdf("groups.txt"));
    QFile f(pdf("groups.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList lines;
    for (QString l : QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts))
        lines << l.simplified();
    const QStringList expected{"KIND AA", "A1 1.5", "A2 2", "ITEMS 2 3.50",
                               "KIND BB", "B1 10", "ITEMS 1 10.00",
                               "KIND CC", "C1 4", "C2 4.25", "C3 1", "ITEMS 3 9.25",
                               "TOTAL 22.75"};
    EXPECT_EQ(lines, expected);
}

TEST_F(RenderTest, SubReportPrintsTheLinesOfEachDocumentAndRepeatsItsHeaderOnNewPages)
{
    db::runScript(db, R"(
CREATE TABLE RPT_LINE (
  S_ID    VARCHAR(10) NOT NULL,
  S_SEQNO INTEGER NOT NULL,
  S_PLU   VARCHAR(20),
  S_QTY   NUMERIC(15,3),
  CONSTRAINT PK_RPT_LINE PRIMARY KEY (S_ID, S_SEQNO)
);
)");
    add("DOC1", "K", 0);
    add("DOC2", "K", 0);
    {
        db::Transaction tx(db);
        const QString insert = "INSERT INTO RPT_LINE (S_ID, S_SEQNO, S_PLU, S_QTY) VALUES (?, ?, ?, ?)";
        for (int i = 1; i <= 3; ++i)
            db::exec(db, insert, {"DOC1", i, QString("PLU-A%1").arg(i), i});
        for (int i = 1; i <= 80; ++i)
            db::exec(db, insert, {"DOC2", i, QString("PLU-B%1").arg(i), i});
        tx.commit();
    }
    db::Table head(db, "RPT_GROUP");
    head.setIndexFieldNames("M_CODE");
    head.open();
    db::Table lines(db, "RPT_LINE");
    lines.setIndexFieldNames("S_ID;S_SEQNO");
    lines.open();

    Template tpl;
    tpl.name = "Document";
    Element sub;
    sub.kind = ElementKind::SubReport;
    sub.name = "ppSubLines";
    sub.subReport = "Lines";
    sub.x = 5, sub.y = 8, sub.width = 150, sub.height = 5;
    tpl.bands.push_back(band(BandKind::Detail, 20, {label("ppLblDoc", "DOCUMENT", 0, 0, 30), field("ppDoc", "M_CODE", 32, 30), sub,
                                                     label("ppLblSign", "SIGNATURE", 0, 14, 30)}));
    SubReport lr;
    lr.name = "Lines";
    lr.dataset = "DBSLedger";
    lr.masterField = "M_CODE";
    lr.detailField = "S_ID";
    lr.bands.push_back(band(BandKind::ColumnHeader, 6, {label("ppLblPlu", "PLU CODE", 0, 0, 40)}));
    lr.bands.push_back(band(BandKind::Detail, 5, {field("ppPlu", "S_PLU", 0, 40), field("ppLineQty", "S_QTY", 50, 20, Align::Right)}));
    tpl.subReports.push_back(lr);
    Report r(tpl, &head);
    r.addDetail("DBSLedger", &lines);
    r.renderPdf(pdf("doc.pdf"));

    const QStringList pages = reporttest::pdfPages(pdf("doc.pdf"));
    ASSERT_GE(pages.size(), 2);
    const QString all = pages.join('\f');
    const int doc1 = all.indexOf("DOC1"), doc2 = all.indexOf("DOC2");
    ASSERT_GE(doc1, 0);
    EXPECT_GT(all.indexOf("PLU-A3"), doc1);
    EXPECT_LT(all.indexOf("PLU-A3"), doc2);
    EXPECT_GT(all.indexOf("PLU-B1 "), doc2);
    EXPECT_EQ(all.count("PLU-A"), 3);
    EXPECT_EQ(all.count(QRegularExpression("PLU-B\\d+")), 80);
    // The lines' header prints again at the top of the next page, and the part of
    // the band under the lines follows the last line.
    EXPECT_TRUE(pages[1].contains("PLU CODE"));
    EXPECT_EQ(all.count("SIGNATURE"), 2);
    EXPECT_GT(all.lastIndexOf("SIGNATURE"), all.indexOf("PLU-B80"));
    EXPECT_LT(all.indexOf("SIGNATURE"), all.indexOf("DOC2"));

    // The comma export holds the lines too: a line per sub-report row with
    // its document's fields, UTF-8 marked for spreadsheet programs; a column
    // hidden from the print is left out of the file as well.
    r.exportCsv(pdf("doc.csv"));
    QFile csv(pdf("doc.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QByteArray bytes = csv.readAll();
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList rows = QString::fromUtf8(bytes.mid(3)).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 1 + 3 + 80);
    EXPECT_EQ(rows[0], "M_CODE,S_PLU,S_QTY");
    EXPECT_TRUE(rows[1].startsWith("DOC1,PLU-A1,1")) << rows[1].toStdString();
    EXPECT_TRUE(rows[4].startsWith("DOC2,PLU-B1,1")) << rows[4].toStdString();
    EXPECT_TRUE(rows[83].startsWith("DOC2,PLU-B80,80")) << rows[83].toStdString();
    ASSERT_TRUE(r.setVisible("ppLineQty", false));
    r.exportCsv(pdf("doc2.csv"));
    QFile csv2(pdf("doc2.csv"));
    ASSERT_TRUE(csv2.open(QIODevice::ReadOnly));
    const QStringList shown = QString::fromUtf8(csv2.readAll().mid(3)).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(shown.size(), 84);
    EXPECT_EQ(shown[0], "M_CODE,S_PLU");
    EXPECT_EQ(shown[83], "DOC2,PLU-B80");
}

// Item names come in every script the stores use: each prints (from the
// fallback font where the template's font lacks it) and reads back from
// the PDF as written.
TEST_F(RenderTest, NamesInEveryScriptPrintAndReadBack)
{
    const QStringList names{
        QString::fromUtf8("\xe7\xbb\xbf\xe8\x8c\xb6 \xe4\xb8\xad\xe5\x9b\xbd"),   // Chinese
        QString::fromUtf8("\xe3\x81\x8a\xe8\x8c\xb6 \xe3\x82\xab\xe3\x83\x83\xe3\x83\x97"),   // Japanese
        QString::fromUtf8("\xed\x95\x9c\xea\xb5\xad \xeb\x85\xb9\xec\xb0\xa8"),   // Korean
        QString::fromUtf8("\xd0\x9c\xd1\x91\xd0\xb4 \xce\xb5\xce\xbb\xce\xb9\xce\xac"),   // Cyrillic, Greek
        QString::fromUtf8("Cr\xc3\xa8me br\xc3\xbbl\xc3\xa9e"),                         // Latin
    };
    for (int i = 0; i < names.size(); ++i)
        db::execSql(db, "INSERT INTO RPT_GROUP (M_CODE, M_DESC, M_ODESC) VALUES (?, ?, ?)",
                    {QString("N%1").arg(i), names[i], names[i]});
    auto t = openGroups();
    for (const QString &family : {QStringLiteral("DejaVu Sans"), QStringLiteral("Arial")}) {
        Template tpl = defaultListing("Names", groupColumns());
        for (Band &b : tpl.bands)
            for (Element &e : b.elements)
                e.font.family = family;
        Report r(tpl, t.get());
        r.renderPdf(pdf("names.pdf"));
        const QString text = reporttest::pdfText(pdf("names.pdf"), false);
        for (const QString &name : names)
            EXPECT_EQ(text.count(name), 2) << family.toStdString() << ": " << name.toStdString() << "\n"
                                           << text.toStdString();
    }
}

// Names in the other scripts item names come in where the stores sell
// (Thai, Devanagari, Arabic, Hebrew, Vietnamese): each prints from a
// font that holds it and reads back from the PDF (compatibility forms
// folded, as a shaped script's glyphs read back in their presentation
// forms). Thai and Devanagari come from the small faces scripts/deps
// installs for them; without those they printed blank. (Tamil has a face
// installed too, but its shaped clusters do not read back as text.)
TEST_F(RenderTest, NamesInFurtherScriptsPrintAndReadBack)
{
    const std::vector<std::pair<const char *, QString>> names{
        {"Thai", QString::fromUtf8("\u0e0a\u0e32\u0e40\u0e02\u0e35\u0e22\u0e27")},
        {"Arabic", QString::fromUtf8("\u0634\u0627\u064a \u0623\u062e\u0636\u0631")},
        {"Hebrew", QString::fromUtf8("\u05ea\u05d4 \u05d9\u05e8\u05d5\u05e7")},
        {"Devanagari", QString::fromUtf8("\u0939\u0930\u0940 \u091a\u093e\u092f")},
        {"Vietnamese", QString::fromUtf8("Tr\u00e0 xanh \u0111\u1eb7c bi\u1ec7t")},
    };
    for (size_t i = 0; i < names.size(); ++i)
        db::execSql(db, "INSERT INTO RPT_GROUP (M_CODE, M_DESC, M_ODESC) VALUES (?, ?, ?)",
                    {QString("N%1").arg(i), names[i].second, QString("X%1").arg(i)});
    auto t = openGroups();
    Report r(defaultListing("Names", groupColumns()), t.get());
    r.renderPdf(pdf("names2.pdf"));
    const QString text = reporttest::pdfText(pdf("names2.pdf"), false).normalized(QString::NormalizationForm_KC);
    // a script read back right to left is the same name
    const auto reversed = [](const QString &s) {
        QString out = s;
        std::reverse(out.begin(), out.end());
        return out;
    };
    for (const auto &[script, name] : names) {
        const QString n = name.normalized(QString::NormalizationForm_KC);
        EXPECT_TRUE(text.contains(n) || text.contains(reversed(n)))
            << script << ": " << name.toStdString() << "\n" << text.toStdString();
    }
}

TEST_F(RenderTest, BandHandlerSeesThePageCountToMarkContinuedPages)
{
    fill(150);
    db::Table t(db, "RPT_GROUP");
    t.setIndexFieldNames("M_CODE");
    t.open();
    Template tpl = defaultListing("Continued", groupColumns());
    Element cont = label("ppLblContinue", "Continue To Next...", 100, 0.5, 40);
    tpl.band(BandKind::PageFooter)->elements.push_back(cont);
    Report r(tpl, &t);
    std::vector<int> lastSeen;
    r.onBeforeBand(BandKind::PageFooter, [&](Report &rep, const BandContext &ctx) {
        rep.setVisible("ppLblContinue", !ctx.lastPage());
        if (ctx.pageCount)
            lastSeen.push_back(ctx.page);
    });
    r.renderPdf(pdf("cont.pdf"));
    const QStringList pages = reporttest::pdfPages(pdf("cont.pdf"));
    ASSERT_EQ(pages.size(), r.pageCount());
    ASSERT_GE(pages.size(), 3);
    for (int p = 0; p + 1 < pages.size(); ++p)
        EXPECT_TRUE(pages[p].contains("Continue To Next...")) << p;
    EXPECT_FALSE(pages.last().contains("Continue To Next..."));
    EXPECT_EQ(int(lastSeen.size()), r.pageCount());
}

TEST_F(RenderTest, CheckBoxesAndDisplayFormats)
{
    add("X1", "K", 1234.5);
    db::execSql(db, "UPDATE RPT_GROUP SET M_FLAG = 'Y'");
    add("X2", "K", -2);
    db::Table t(db, "RPT_GROUP");
    t.setIndexFieldNames("M_CODE");
    t.open();
    Element box;
    box.kind = ElementKind::CheckBox;
    box.name = "ppCheck";
    box.field = "M_FLAG";
    box.x = 60, box.width = 5;
    Element qty = field("ppQty", "M_QTY", 20, 30, Align::Right);
    qty.format = "#,##0.00";
    Template tpl;
    tpl.name = "Checks";
    tpl.bands.push_back(band(BandKind::Detail, 6, {field("ppCode", "M_CODE", 0, 15), qty, box}));
    Report r(tpl, &t);
    std::vector<bool> checked;
    std::vector<QString> amounts;
    for (const Item &it : r.engine().page(0).items) {
        if (it.kind == Item::CheckBox)
            checked.push_back(it.checked);
        if (it.element->name == "ppQty")
            amounts.push_back(it.text);
    }
    EXPECT_EQ(checked, (std::vector<bool>{true, false}));
    EXPECT_EQ(amounts, (std::vector<QString>{"1,234.50", "-2.00"}));
    EXPECT_TRUE(r.setDisplayFormat("ppQty", "0"));
    EXPECT_EQ(r.engine().page(0).items.at(1).text, "1235");   // layout redone after a change
}

// A listing's ticks (the payment listing's "Kick Drawer" and "Default") and
// printed barcodes are shown columns like any other: the comma export holds
// them, the tick as its field holds it; a hidden tick stays out.
TEST_F(RenderTest, CommaExportHoldsTicksAndBarcodes)
{
    add("X1", "K", 1, QString(), "9556001234567");
    db::execSql(db, "UPDATE RPT_GROUP SET M_FLAG = 'T'");
    add("X2", "K", 2, QString(), "9556001234574");
    auto t = openGroups();
    Element box;
    box.kind = ElementKind::CheckBox;
    box.name = "ppCheck";
    box.field = "M_FLAG";
    box.x = 20, box.width = 5;
    Element hidden = box;
    hidden.name = "ppHiddenCheck";
    hidden.field = "M_KIND";
    hidden.x = 30;
    hidden.visible = false;
    Element code;
    code.kind = ElementKind::Barcode;
    code.name = "ppBar";
    code.field = "M_BAR";
    code.x = 40, code.width = 40, code.height = 12;
    Template tpl;
    tpl.name = "Ticks";
    tpl.bands.push_back(band(BandKind::Detail, 14, {field("ppCode", "M_CODE", 0, 15), box, hidden, code}));
    Report r(tpl, t.get());
    r.exportCsv(pdf("ticks.csv"));
    QFile csv(pdf("ticks.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QStringList rows = QString::fromUtf8(csv.readAll().mid(3)).split("\r\n", Qt::SkipEmptyParts);
    EXPECT_EQ(rows, (QStringList{"M_CODE,M_FLAG,M_BAR", "X1,T,9556001234567", "X2,,9556001234574"}));
}

// A printed receiving or stock take shows each line's serial numbers in a
// memo that a detail handler shows only on the lines that have some. The
// comma export, made from the preview after the pages were laid out, should
// hold that column whatever the last line laid out had (the export once took
// the elements' visibility as the last handler call left it, so the serial
// numbers of every line were left out when the last line had none).
TEST_F(RenderTest, CommaExportHoldsAColumnAHandlerShowsOnSomeRows)
{
    add("X1", "K", 1, "SN-0001 SN-0002");
    add("X2", "K", 2);
    auto t = openGroups();
    Element memo;
    memo.kind = ElementKind::Memo;
    memo.name = "ppMemoSN";
    memo.field = "M_NOTE";
    memo.x = 20, memo.width = 100, memo.height = 0;
    memo.stretch = true;
    Template tpl;
    tpl.name = "Serials";
    tpl.bands.push_back(band(BandKind::Detail, 6, {field("ppCode", "M_CODE", 0, 15), memo}));
    Report r(tpl, t.get());
    r.onBeforeBand(BandKind::Detail, [&t](Report &rep, const BandContext &) {
        rep.setVisible("ppMemoSN", !t->fieldByName("M_NOTE").asString().isEmpty());
    });
    ASSERT_EQ(r.pageCount(), 1);   // laid out, as the preview does before its export
    r.exportCsv(pdf("serials.csv"));
    QFile csv(pdf("serials.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QStringList rows = QString::fromUtf8(csv.readAll().mid(3)).split("\r\n", Qt::SkipEmptyParts);
    EXPECT_EQ(rows, (QStringList{"M_CODE,M_NOTE", "X1,SN-0001 SN-0002", "X2,"}));
}

TEST_F(RenderTest, UnknownFieldInATemplateIsAClearError)
{
    add("X1", "K", 1);
    db::Table t(db, "RPT_GROUP");
    t.open();
    Template tpl;
    tpl.name = "Broken";
    tpl.bands.push_back(band(BandKind::Detail, 6, {field("ppWrong", "M_NOPE", 0, 15)}));
    Report r(tpl, &t);
    try {
        r.renderPdf(pdf("broken.pdf"));
        FAIL() << "no error";
    } catch (const ReportError &e) {
        EXPECT_TRUE(e.message().contains("ppWrong"));
        EXPECT_TRUE(e.message().contains("M_NOPE"));
    }
    EXPECT_FALSE(QFile::exists(pdf("broken.pdf")));
}

// A template made in code whose detail reports print each other in a ring is
// refused before anything is laid out, naming the template, rather than laid
// out until the stack runs out.
TEST_F(RenderTest, ADetailReportPrintingItselfIsRefusedNamingTheTemplate)
{
    add("X1", "K", 1);
    db::Table t(db, "RPT_GROUP");
    t.open();
    const auto holder = [](const QString &name, const QString &report) {
        Element e;
        e.kind = ElementKind::SubReport;
        e.name = name;
        e.subReport = report;
        return e;
    };
    Template tpl;
    tpl.name = "Looping Lines";
    tpl.bands.push_back(band(BandKind::Detail, 6, {holder("ppSubA", "A")}));
    for (const auto &[name, next] : {std::pair<QString, QString>{"A", "B"}, {"B", "C"}, {"C", "A"}}) {
        SubReport s;
        s.name = name;
        s.dataset = "Rows";
        s.bands.push_back(band(BandKind::Detail, 5, {holder("ppIn" + name, next)}));
        tpl.subReports.push_back(s);
    }
    Report r(tpl, &t);
    r.addDetail("Rows", &t);
    try {
        r.renderPdf(pdf("loop.pdf"));
        FAIL() << "laid out";
    } catch (const ReportError &e) {
        EXPECT_TRUE(e.message().contains("Looping Lines")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("prints itself")) << e.message().toStdString();
    }
    EXPECT_FALSE(QFile::exists(pdf("loop.pdf")));
}

TEST_F(RenderTest, PreviewNavigatesPagesZoomsToWidthPrintsAndExports)
{
    fill(150);
    const auto t = openGroups();
    Report r(defaultListing("Store Group Listing", groupColumns()), t.get());
    r.setPrinterName("No Such Printer");
    PreviewWindow w(r);
    w.resize(1000, 800);
    w.show();
    QApplication::processEvents();
    const int n = w.pageCount();
    ASSERT_GE(n, 3);
    auto *label = w.findChild<QLabel *>("lblPage");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), QString("Page 1 of %1").arg(n));
    EXPECT_FALSE(w.findChild<QPushButton *>("btnPrior")->isEnabled());
    w.findChild<QPushButton *>("btnNext")->click();
    EXPECT_EQ(w.page(), 1);
    w.findChild<QPushButton *>("btnLast")->click();
    EXPECT_EQ(w.page(), n - 1);
    EXPECT_FALSE(w.findChild<QPushButton *>("btnNext")->isEnabled());
    EXPECT_EQ(label->text(), QString("Page %1 of %1").arg(n));
    w.next();
    EXPECT_EQ(w.page(), n - 1);   // stays on the last page
    w.findChild<QPushButton *>("btnFirst")->click();
    EXPECT_EQ(w.page(), 0);
    // The page buttons are pictures that name themselves in their tool tips.
    for (const char *name : {"btnFirst", "btnPrior", "btnNext", "btnLast", "btnPrint", "btnExport", "btnClose"}) {
        auto *b = w.findChild<QPushButton *>(name);
        EXPECT_FALSE(b->icon().isNull()) << name;
        EXPECT_FALSE(b->toolTip().isEmpty()) << name;
    }

    // Page width: the page fills the width of the view, scroll bar or not.
    EXPECT_EQ(w.zoom(), PreviewWindow::Zoom::PageWidth);
    auto *view = w.findChild<QScrollArea *>("scrPage");
    ASSERT_TRUE(view);
    const int room = view->maximumViewportSize().width() - 24 - view->verticalScrollBar()->sizeHint().width();
    EXPECT_NEAR(view->widget()->width(), room, 2);
    EXPECT_LE(view->widget()->width(), view->viewport()->width());
    w.resize(700, 600);
    QApplication::processEvents();
    EXPECT_NEAR(view->widget()->width(), view->maximumViewportSize().width() - 24 - view->verticalScrollBar()->sizeHint().width(), 2);
    w.setZoom(PreviewWindow::Zoom::WholePage);
    EXPECT_LE(view->widget()->height(), view->viewport()->height());

    // The page on screen comes from the same layout: not blank.
    const QImage img = w.grabPage(600);
    int dark = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            dark += qGray(img.pixel(x, y)) < 128;
    EXPECT_GT(dark, 500);

    env.dialogs().answerPath(dir.path() + "/out.txt");
    w.exportClick();
    QFile f(dir.path() + "/out.txt");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_EQ(text.count('\f'), n - 1);
    EXPECT_TRUE(text.contains("Store Group Listing"));
    EXPECT_TRUE(text.contains("SG0150"));
    EXPECT_TRUE(text.contains(QString("Page %1 of %1").arg(n)));
    env.dialogs().answerPath(dir.path() + "/out.pdf");
    w.exportClick();
    EXPECT_EQ(reporttest::pdfPages(dir.path() + "/out.pdf").size(), n);
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
}

TEST_F(RenderTest, PreviewOpensMaximisedAtPageWidth)
{
    fill(60);
    const auto t = openGroups();
    Report r(defaultListing("Store Group Listing", groupColumns()), t.get());
    bool seen = false;
    reporttest::onModal<PreviewWindow>([&](PreviewWindow *w) {
        seen = true;
        QApplication::processEvents();   // the window system's answer to maximising
        EXPECT_TRUE(w->isMaximized());
        EXPECT_EQ(w->frameGeometry().size(), w->screen()->availableGeometry().size());
        EXPECT_EQ(w->zoom(), PreviewWindow::Zoom::PageWidth);
        auto *view = w->findChild<QScrollArea *>("scrPage");
        // The page takes the width of the maximised window, not that of a
        // window before it was maximised.
        const int room = view->maximumViewportSize().width() - 24 - view->verticalScrollBar()->sizeHint().width();
        EXPECT_NEAR(view->widget()->width(), room, 2);
        EXPECT_GT(view->widget()->width(), w->width() * 3 / 4);
    });
    r.preview(nullptr);
    EXPECT_TRUE(seen);
}

TEST_F(RenderTest, PrintOpensThePrintDialogAndPrintsToAFileWithoutAPrinter)
{
    fill(150);
    const auto t = openGroups();
    Report r(defaultListing("Store Group Listing", groupColumns()), t.get());
    r.setPrinterName("No Such Printer");
    const int n = r.pageCount();
    ASSERT_GE(n, 3);
    PreviewWindow w(r);
    reporttest::ScriptedPrintChooser chooser;

    // No such printer: the system's default is offered, and with no printer
    // installed at all, a PDF file named after the report.
    chooser.file = dir.path() + "/printed.pdf";
    chooser.from = 2;
    chooser.to = 3;
    chooser.copies = 2;
    w.printClick();
    EXPECT_EQ(chooser.calls, 1);
    EXPECT_EQ(chooser.offeredPages, n);
    if (QPrinterInfo::defaultPrinter().isNull()) {
        EXPECT_EQ(chooser.offeredFile, defaultPdfFile("Store Group Listing"));
        EXPECT_TRUE(chooser.offeredFile.endsWith("/Store Group Listing.pdf"));
    } else {
        EXPECT_EQ(chooser.offeredPrinter, QPrinterInfo::defaultPrinter().printerName());
    }
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    // Pages 2 and 3, twice over, on the report's paper.
    const QStringList pages = reporttest::pdfPages(chooser.file);
    ASSERT_EQ(pages.size(), 4);
    EXPECT_TRUE(pages[0].contains(QString("Page 2 of %1").arg(n)));
    EXPECT_TRUE(pages[1].contains(QString("Page 3 of %1").arg(n)));
    EXPECT_EQ(pages[2], pages[0]);
    EXPECT_TRUE(reporttest::pdfPageSize(chooser.file).startsWith("595 x 842")) << reporttest::pdfPageSize(chooser.file).toStdString();

    // A cancelled dialog prints nothing and says nothing.
    QFile::remove(chooser.file);
    chooser.file.clear();
    w.printClick();
    EXPECT_EQ(chooser.calls, 2);
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    EXPECT_FALSE(QFile::exists(dir.path() + "/printed.pdf"));

    // A file that cannot be written is a failure the user is told of.
    chooser.file = "/proc/no-such-folder/printed.pdf";
    w.printClick();
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Print Failed !\r\nThe report could not be printed."});
    EXPECT_EQ(r.printWithDialog(nullptr), Report::PrintResult::Failed);
    EXPECT_FALSE(r.print("No Such Printer", 1));   // printing without the dialog needs a real printer
}

TEST_F(RenderTest, QtsPrintDialogOffersAPdfFile)
{
    fill(10);
    const auto t = openGroups();
    Report r(defaultListing("Store Group Listing", groupColumns()), t.get());
    const QString out = dir.path() + "/from-dialog.pdf";
    QStringList choices;
    reporttest::onModal<QDialog>([&](QDialog *dialog) {
        auto *printers = dialog->findChild<QComboBox *>("printers");
        ASSERT_TRUE(printers);
        for (int i = 0; i < printers->count(); ++i)
            choices << printers->itemText(i);
        const int pdf = int(choices.indexOf("Print to File (PDF)"));
        ASSERT_GE(pdf, 0);
        printers->setCurrentIndex(pdf);
        auto *file = dialog->findChild<QLineEdit *>("filename");
        ASSERT_TRUE(file);
        file->setText(out);
        dialog->accept();
    });
    EXPECT_EQ(r.printWithDialog(nullptr), Report::PrintResult::Printed);
    EXPECT_TRUE(choices.contains("Print to File (PDF)")) << choices.join(", ").toStdString();
    EXPECT_TRUE(reporttest::pdfText(out).contains("SG0010"));
}

TEST_F(RenderTest, CachedPagesServeEveryOutputUncachedOnesAreLaidOutAnew)
{
    fill(3);
    const auto groups = openGroups();
    db::Table &t = *groups;
    for (const bool cache : {true, false}) {
        SCOPED_TRACE(cache ? "cached" : "not cached");
        Report r(defaultListing("Store Group Listing", groupColumns()), &t);
        r.setCachePages(cache);
        EXPECT_EQ(r.cachePages(), cache);
        t.first();
        t.edit();
        t.fieldByName("M_DESC").setValue("Before");
        t.post();
        r.renderPdf(pdf("first.pdf"));
        t.first();
        t.edit();
        t.fieldByName("M_DESC").setValue("After");
        t.post();
        r.renderPdf(pdf("second.pdf"));
        const QString second = reporttest::pdfText(pdf("second.pdf"));
        EXPECT_TRUE(reporttest::pdfText(pdf("first.pdf")).contains("Before"));
        EXPECT_EQ(second.contains("Before"), cache);
        EXPECT_EQ(second.contains("After"), !cache);
    }
}

// A listing of several pages with what a page carries beside its rows: group
// headers and footers with running totals, memos that stretch their rows,
// ticks, a picture in the page header, names in other scripts and the page
// count. The print time is hidden, so that two outputs print alike.
struct ManyPages {
    Template tpl;
    QString picture;   // the page header's picture file
};

ManyPages manyPagesListing(const QString &folder)
{
    ManyPages m;
    m.picture = folder + "/letterhead.png";
    QImage img(60, 12, QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, qRgba(x * 4, y * 20, 128, 255));
    img.save(m.picture);
    m.tpl = defaultListing("Listing Of Many Pages", groupColumns());
    Band *header = m.tpl.band(BandKind::PageHeader);
    if (!header) {
        m.tpl.bands.insert(m.tpl.bands.begin(), band(BandKind::PageHeader, 0, {}));
        header = &m.tpl.bands.front();
    }
    Element picture;
    picture.kind = ElementKind::Image;
    picture.name = "ppImgLogo";
    picture.file = m.picture;
    picture.x = 0, picture.y = header->height, picture.width = 30, picture.height = 6;
    header->elements.push_back(picture);
    header->elements.push_back(label("ppLblScripts", QString::fromUtf8("Cr\u00e8me \u4e2d\u6587 \u0e44\u0e17\u0e22"), 40, header->height, 60));
    header->height += 7;
    Element note;
    note.kind = ElementKind::Memo;
    note.name = "ppMemoNote";
    note.field = "M_NOTE";
    note.stretch = true;
    note.x = 30, note.y = 5, note.width = 60, note.height = 0;
    Element tick;
    tick.kind = ElementKind::CheckBox;
    tick.name = "ppTick";
    tick.field = "M_FLAG";
    tick.x = 175, tick.width = 4, tick.height = 4;
    Band &detail = *m.tpl.band(BandKind::Detail);
    detail.elements.push_back(note);
    detail.elements.push_back(tick);
    detail.height += 5;
    Element sum = field("ppSumQty", "M_QTY", 100, 30, Align::Right);
    sum.aggregate = Aggregate::Sum;
    sum.format = "#,##0.00";
    auto at = std::find_if(m.tpl.bands.begin(), m.tpl.bands.end(), [](const Band &b) { return b.kind == BandKind::Detail; });
    at = m.tpl.bands.insert(at, band(BandKind::GroupHeader, 6, {label("ppLblKind", "KIND", 0, 0, 15), field("ppKind", "M_KIND", 16, 20)}, "M_KIND"));
    m.tpl.bands.insert(at + 2, band(BandKind::GroupFooter, 6, {label("ppLblKindEnd", "KIND TOTAL", 60, 0, 30), sum}, "M_KIND"));
    return m;
}

// Everything a laid-out page draws, one line an item, for comparing pages.
QStringList drawn(const LaidPage &page)
{
    QStringList out;
    for (const Item &it : page.items) {
        QString line = QString("%1 %2 %3,%4,%5,%6 [%7] %8")
                           .arg(int(it.kind))
                           .arg(it.element->name)
                           .arg(it.rect.left(), 0, 'g', 17)
                           .arg(it.rect.top(), 0, 'g', 17)
                           .arg(it.rect.width(), 0, 'g', 17)
                           .arg(it.rect.height(), 0, 'g', 17)
                           .arg(it.text)
                           .arg(it.checked);
        if (it.kind == Item::Image) {
            const QImage &img = page.images.at(size_t(it.image));
            line += QString(" picture %1x%2 %3").arg(img.width()).arg(img.height()).arg(qHashBits(img.constBits(), size_t(img.sizeInBytes())));
        }
        out << line;
    }
    return out;
}

// The pages of a report laid out anew for one output, each as it is handed
// over (none kept).
std::vector<QStringList> streamedPages(Report &r)
{
    std::vector<QStringList> pages;
    r.setCachePages(false);
    r.engine().output([&](const LaidPage &page, int index) {
        EXPECT_EQ(index, int(pages.size()));
        pages.push_back(drawn(page));
        return true;
    });
    return pages;
}

// A listing printed page by page as it is laid out draws and prints what the
// pages kept for every output (laid out whole before anything is painted)
// do: the same items on the same pages, the same PDF text.
TEST_F(RenderTest, PagesPaintedAsTheyAreLaidOutMatchThePagesKept)
{
    fill(150);
    for (int i : {3, 40, 77})
        db::execSql(db, "UPDATE RPT_GROUP SET M_NOTE = ? WHERE M_CODE = ?",
                    {QString("a long note that wraps ").repeated(8), QString("SG%1").arg(i, 4, 10, QChar('0'))});
    const auto t = openGroups();
    const ManyPages m = manyPagesListing(dir.path());

    Report kept(m.tpl, t.get());
    kept.setVisible("ppSysDate", false);
    kept.setLabel("ppLblName", "ACME RETAIL");
    ASSERT_TRUE(kept.cachePages());
    const int n = kept.pageCount();
    ASSERT_GE(n, 5);
    Report streamed(m.tpl, t.get());
    streamed.setVisible("ppSysDate", false);
    streamed.setLabel("ppLblName", "ACME RETAIL");
    const std::vector<QStringList> pages = streamedPages(streamed);
    ASSERT_EQ(int(pages.size()), n);
    for (int p = 0; p < n; ++p) {
        SCOPED_TRACE(p + 1);
        const QStringList keptPage = drawn(kept.engine().page(p));
        EXPECT_EQ(pages[size_t(p)], keptPage);
        EXPECT_TRUE(keptPage.join('\n').contains(QString("[Page %1 of %2]").arg(p + 1).arg(n)));
        EXPECT_TRUE(keptPage.join('\n').contains(" picture 60x12 "));
    }
    // reading the pages back in any order gives each its own
    EXPECT_EQ(drawn(kept.engine().page(n - 1)), pages.back());
    EXPECT_EQ(drawn(kept.engine().page(0)), pages.front());

    kept.renderPdf(pdf("kept.pdf"));
    streamed.renderPdf(pdf("streamed.pdf"));
    const QString text = reporttest::pdfText(pdf("streamed.pdf"));
    EXPECT_EQ(text, reporttest::pdfText(pdf("kept.pdf")));
    EXPECT_EQ(text.count('\f'), n);
    EXPECT_TRUE(text.contains(QString("Page %1 of %1").arg(n)));
    EXPECT_TRUE(text.contains(QString::fromUtf8("Cr\u00e8me")));
    EXPECT_EQ(text.count("KIND TOTAL"), 38);   // 150 rows, 4 a kind
    EXPECT_TRUE(text.contains("SG0150"));
    // a printer given a range prints those pages of the same layout
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf("range.pdf"));
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(2, 3);
    ASSERT_TRUE(streamed.print(printer));
    const QStringList all = text.split('\f');
    EXPECT_EQ(reporttest::pdfText(pdf("range.pdf")).split('\f').mid(0, 2), all.mid(1, 2));
}

// The preview keeps its pages out of memory and reads back the one it shows:
// page N on screen is page N as laid out.
TEST_F(RenderTest, PreviewShowsThePageItIsOn)
{
    fill(150);
    const auto t = openGroups();
    const ManyPages m = manyPagesListing(dir.path());
    Report reference(m.tpl, t.get());
    reference.setVisible("ppSysDate", false);
    std::vector<LaidPage> laid;
    reference.setCachePages(false);
    reference.engine().output([&](const LaidPage &page, int) {
        laid.push_back(page);
        return true;
    });
    const int n = int(laid.size());
    ASSERT_GE(n, 5);

    Report r(m.tpl, t.get());
    r.setVisible("ppSysDate", false);
    r.setCachePages(false);
    PreviewWindow w(r);
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(w.pageCount(), n);
    auto *label = w.findChild<QLabel *>("lblPage");
    for (int p : {n - 1, 2, 0, n / 2}) {
        SCOPED_TRACE(p + 1);
        w.setPage(p);
        EXPECT_EQ(label->text(), QString("Page %1 of %2").arg(p + 1).arg(n));
        ASSERT_TRUE(drawn(laid[size_t(p)]).join('\n').contains(QString("[Page %1 of %2]").arg(p + 1).arg(n)));
        const QImage shown = w.grabPage(700);
        QImage expected(shown.size(), shown.format());
        expected.fill(Qt::white);
        {
            QPainter painter(&expected);
            const double s = 700 / r.engine().paperMm().width();
            painter.scale(s, s);
            reference.engine().paintPage(painter, laid[size_t(p)]);
        }
        EXPECT_TRUE(shown == expected);
    }
}

// A report that fails half-way (a field only its summary at the end
// prints) writes nothing, and leaves the file that was there.
TEST_F(RenderTest, AReportFailingHalfWayLeavesTheFileThatWasThere)
{
    fill(150);
    const auto t = openGroups();
    ManyPages m = manyPagesListing(dir.path());
    m.tpl.bands.push_back(band(BandKind::Summary, 6, {field("ppWrong", "M_NOPE", 0, 20)}));
    QFile before(pdf("listing.pdf"));
    ASSERT_TRUE(before.open(QIODevice::WriteOnly));
    before.write("the listing of yesterday");
    before.close();
    for (const bool cache : {false, true}) {
        SCOPED_TRACE(cache ? "cached" : "not cached");
        Report r(m.tpl, t.get());
        r.setCachePages(cache);
        EXPECT_THROW(r.renderPdf(pdf("listing.pdf")), ReportError);
        EXPECT_THROW(r.exportText(pdf("listing.txt")), ReportError);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf("printed.pdf"));
        EXPECT_FALSE(r.print(printer));
        QFile after(pdf("listing.pdf"));
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), QByteArray("the listing of yesterday"));
        EXPECT_FALSE(QFile::exists(pdf("listing.txt")));
        EXPECT_FALSE(QFile::exists(pdf("printed.pdf")));
    }
}

TEST_F(RenderTest, WideListingsTurnToLandscapeAndFitThePage)
{
    // The user listing by group: wider than a portrait page.
    const std::vector<Column> users = {{"M_KIND", "GROUP", 20},       {"M_CODE", "CODE", 25},
                                       {"M_DESC", "DESCRIPTION", 50}, {"M_ODESC", "OTHER DESCRIPTION", 50},
                                       {"M_BAR", "TEL", 30},          {"M_NOTE", "EMAIL", 40}};
    struct Case {
        const char *what;
        std::vector<Column> columns;
        bool landscape;
    };
    std::vector<Column> veryWide = users;
    veryWide.push_back({"M_QTY", "QUANTITY", 80});
    const Case cases[] = {
        {"fits portrait", groupColumns(), false},
        {"wider than portrait", users, true},
        {"wider than landscape", veryWide, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Template tpl = defaultListing("Listing", c.columns);
        EXPECT_EQ(tpl.page.landscape, c.landscape);
        double right = 0;
        for (const Element &e : tpl.bands.at(2).elements)
            right = std::max(right, e.x + e.width);
        EXPECT_LE(right, tpl.pageWidth() + 0.001);
        if (c.landscape) {   // a landscape listing fills the width
            EXPECT_NEAR(right, tpl.pageWidth(), 0.001);
        }
        // Columns keep their order and their 2 mm gaps.
        const auto &fields = tpl.bands.at(2).elements;
        for (size_t i = 1; i < fields.size(); ++i)
            EXPECT_NEAR(fields[i].x, fields[i - 1].x + fields[i - 1].width + 2, 0.001);
        EXPECT_DOUBLE_EQ(tpl.findElement("ppLblTitle")->width, tpl.pageWidth());
        EXPECT_DOUBLE_EQ(tpl.findElement("ppSysPage")->x + 50, tpl.pageWidth());
    }

    add("U1", "ADMIN", 1, "someone.long@example.com", "012-3456789");
    db::Table t(db, "RPT_GROUP");
    t.open();
    Report r(defaultListing("User Listing By Group", users), &t);
    r.renderPdf(pdf("users.pdf"));
    EXPECT_TRUE(reporttest::pdfPageSize(pdf("users.pdf")).startsWith("842 x 595")) << reporttest::pdfPageSize(pdf("users.pdf")).toStdString();
    const QString text = reporttest::pdfText(pdf("users.pdf"));
    EXPECT_TRUE(text.contains(QRegularExpression("CODE +DESCRIPTION +OTHER DESCRIPTION +TEL +EMAIL")));
    EXPECT_TRUE(text.contains(QRegularExpression("U1 +Desc U1 +012-3456789 +someone.long@example.com")))
        << text.toStdString();
}

// The setters find an element by its name in any case, in the main bands
// or a detail report's, the first of a name; and still find the right one
// after the working template changed under them (elements inserted before
// it, a band and a detail report added, one renamed).
TEST(ElementLookUp, FindsByNameWhereverTheTemplateMovedIt)
{
    Template tpl;
    tpl.bands.push_back(Band{BandKind::Title, 10, {}, true, {label("ppTitle", "T", 0, 0), label("ppDup", "main", 0, 5)}});
    SubReport lines;
    lines.name = "Lines";
    lines.dataset = "LINES";
    lines.bands.push_back(Band{BandKind::Detail, 5, {}, true, {label("ppLineQty", "Q", 0, 0), label("ppDup", "sub", 0, 0)}});
    tpl.subReports.push_back(lines);
    Report r(tpl, nullptr);

    const auto text = [&](const QString &name) {
        const Element *e = r.templ().findElement(name);
        return e ? e->text : QStringLiteral("(none)");
    };
    struct Case {
        const char *name;
        bool found;
    };
    for (const Case c : {Case{"pptitle", true}, Case{"PPLINEQTY", true}, Case{"ppMissing", false}})
        EXPECT_EQ(r.setLabel(c.name, "set"), c.found) << c.name;
    EXPECT_EQ(text("ppTitle"), "set");
    EXPECT_EQ(text("ppLineQty"), "set");
    ASSERT_TRUE(r.setLabel("ppDup", "first"));
    EXPECT_EQ(r.templ().bands[0].elements[1].text, "first") << "the main bands' element of a name comes first";
    EXPECT_EQ(r.templ().subReports[0].bands[0].elements[1].text, "sub");

    // the template changes under the setters, held by a caller after they
    // last looked
    Template &t = r.templ();
    ASSERT_TRUE(r.setLabel("ppTitle", "before"));
    t.bands[0].elements.insert(t.bands[0].elements.begin(), label("ppNew", "N", 0, 0));
    t.bands.insert(t.bands.begin(), Band{BandKind::PageHeader, 5, {}, true, {label("ppHead", "H", 0, 0)}});
    SubReport more;
    more.name = "More";
    more.dataset = "MORE";
    more.bands.push_back(Band{BandKind::Detail, 5, {}, true, {label("ppMore", "M", 0, 0)}});
    t.subReports.insert(t.subReports.begin(), more);
    ASSERT_TRUE(r.setLabel("ppTitle", "again"));
    EXPECT_EQ(t.bands[1].elements[1].text, "again");
    ASSERT_TRUE(r.setLabel("ppLineQty", "again"));
    EXPECT_EQ(t.subReports[1].bands[0].elements[0].text, "again");
    for (const char *added : {"ppNew", "ppHead", "ppMore"})
        EXPECT_TRUE(r.setVisible(added, false)) << added;
    EXPECT_FALSE(t.findElement("ppMore")->visible);
    t.bands[1].elements[1].name = "ppRenamed";
    EXPECT_FALSE(r.setLabel("ppTitle", "gone"));
    EXPECT_TRUE(r.setLabel("pprenamed", "renamed"));
    EXPECT_EQ(t.bands[1].elements[1].text, "renamed");
}

} // namespace
