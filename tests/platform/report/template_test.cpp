// Template files: the text format round trip, the default listing layout and
// the errors of unreadable or malformed files.
#include "platform/report/Report.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace report;

namespace {

// A template using every kind of band and element with non-default settings.
Template everything()
{
    // The quotes in the title need escaping in the file. The listing supplies the starting bands
    // on an A4 page, and its elements keep the sizes worked out for that page when the paper
    // changes below.
    Template t = defaultListing("Store \"Group\" Listing", {{"M_CODE", "CODE", 30, QString(), Align::Left},
                                                            {"M_QTY", "QTY", 25, "#,##0.00", Align::Right}});
    t.page.paper = Paper::Letter;
    t.page.landscape = true;
    // Fractions such as 10.5 here, 7.25 and 9.5 further down expose a writer that rounds to whole
    // numbers.
    t.page.marginLeft = 10.5;
    Band group;
    group.kind = BandKind::GroupHeader;
    group.groupField = "M_TYPE";
    group.height = 7.25;
    Element memo;
    memo.kind = ElementKind::Memo;
    memo.name = "ppMemoSN";
    memo.field = "S_SN";
    memo.stretch = true;
    // Newline, backslash, tab and quote all occur in one value. An element takes a single line in
    // the file, so a raw newline would split it in two.
    memo.text = "line one\nline \\two\t\"quoted\"";
    memo.font = Font{"DejaVu Serif", 9.5, true, true, true};
    group.elements.push_back(memo);
    Element bar;
    bar.kind = ElementKind::Barcode;
    bar.name = "ppBar";
    bar.barcode = BarcodeType::Code128;
    bar.barcodeText = false;
    bar.dataset = "DBStore";
    bar.field = "M_BAR";
    group.elements.push_back(bar);
    Element box;
    box.kind = ElementKind::CheckBox;
    box.name = "ppCheck";
    box.field = "M_ACTIVE";
    box.lineWidth = 0.5;
    box.align = Align::Center;
    group.elements.push_back(box);
    Element img;
    img.kind = ElementKind::Image;
    img.name = "ppLogo";
    // The space in the path would end an unquoted value early, so this checks that the writer
    // quotes it.
    img.file = "/tmp/logo file.png";
    img.visible = false;
    group.elements.push_back(img);
    Element vline;
    vline.kind = ElementKind::Line;
    vline.name = "ppVLine";
    vline.vertical = true;
    group.elements.push_back(vline);
    Element rect;
    // Beyond kind and name nothing is set, so the loader has to bring back the other properties at
    // their defaults.
    rect.kind = ElementKind::Rect;
    rect.name = "ppShape";
    group.elements.push_back(rect);
    Element sys;
    sys.kind = ElementKind::System;
    sys.name = "ppPageNo";
    sys.system = SystemValue::PageNumber;
    // The %1 must come back as plain text; neither saving nor loading may treat it as a
    // placeholder to fill.
    sys.text = "PAGE : %1";
    group.elements.push_back(sys);
    Element sub;
    sub.kind = ElementKind::SubReport;
    sub.name = "ppSub";
    sub.subReport = "Lines";
    group.elements.push_back(sub);
    // The position assumes the default listing has at least two bands; inserting past the end
    // would be undefined behaviour.
    t.bands.insert(t.bands.begin() + 2, group);
    Band footer;
    footer.kind = BandKind::GroupFooter;
    footer.groupField = "M_TYPE";
    footer.visible = false;
    Element total;
    total.kind = ElementKind::Field;
    total.name = "ppTotal";
    total.field = "M_QTY";
    total.aggregate = Aggregate::Sum;
    footer.elements.push_back(total);
    // Index 4 counts the group header inserted above, so the default listing must supply at least
    // three bands of its own.
    t.bands.insert(t.bands.begin() + 4, footer);
    SubReport s;
    // Must match the name in ppSub's subReport, because the loader refuses a reference to an
    // unknown detail report.
    s.name = "Lines";
    s.dataset = "DBSLedger";
    s.masterField = "S_ID";
    s.detailField = "S_ID";
    Band d;
    d.kind = BandKind::Detail;
    Element f;
    f.kind = ElementKind::Field;
    f.name = "ppLinePlu";
    f.field = "S_PLUCODE";
    d.elements.push_back(f);
    s.bands.push_back(d);
    t.subReports.push_back(s);
    return t;
}

TEST(TemplateFile, SaveAndLoadGiveTheSameTemplate)
{
    QTemporaryDir dir;
    const Template t = everything();
    // The LISTING folder does not exist in the fresh temporary directory, so the load succeeds
    // only if saveTemplate creates it. The file name also contains a space.
    const QString path = dir.path() + "/LISTING/Store Type.rtm";
    saveTemplate(t, path);
    const Template back = loadTemplate(path);
    EXPECT_EQ(back, t);
    // Comparing the written text as well catches a property that the writer puts out but the
    // equality operator might leave out.
    EXPECT_EQ(templateToText(back), templateToText(t));
    // One element per line: the file reads like a list in a diff.
    const QString text = templateToText(t);
    // The width is A4's 210 less the margins 19.05 and 6.35, which gives 184.6. It stays so
    // although the page is now landscape Letter. The newlines at both ends of the pattern prove
    // that the element fills a whole line.
    EXPECT_TRUE(text.contains("\n  label name=ppLblTitle x=0 y=2 w=184.6 h=8 align=center size=14 bold=1 "
                              "text=\"Store \\\"Group\\\" Listing\"\n"));
}

TEST(TemplateFile, DefaultListingFollowsTheMasterListingLayout)
{
    const Template t = defaultListing("Store Group Listing", {{"M_CODE", "CODE", 30, QString(), Align::Left},
                                                              {"M_DESC", "DESCRIPTION", 70, QString(), Align::Left},
                                                              {"M_ODESC", "OTHER DESCRIPTION", 70, QString(), Align::Left}});
    EXPECT_EQ(t.page.paper, Paper::A4);
    EXPECT_FALSE(t.page.landscape);
    EXPECT_DOUBLE_EQ(t.page.marginLeft, 19.05);
    EXPECT_DOUBLE_EQ(t.page.marginTop, 6.35);
    EXPECT_DOUBLE_EQ(t.page.marginRight, 6.35);
    EXPECT_DOUBLE_EQ(t.page.marginBottom, 6.35);
    const Element *title = t.findElement("ppLblTitle");
    // Stops the test here on a missing title, before the pointer is dereferenced.
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text, "Store Group Listing");
    EXPECT_EQ(title->align, Align::Center);
    ASSERT_TRUE(t.findElement("ppLblName"));
    ASSERT_TRUE(t.findElement("ppLblUser"));
    EXPECT_EQ(t.findElement("ppSysPage")->system, SystemValue::PageOfPages);
    EXPECT_EQ(t.findElement("ppSysDate")->system, SystemValue::PrintDateTime);
    EXPECT_EQ(t.findElement("ppLblCol3")->text, "OTHER DESCRIPTION");
    EXPECT_EQ(t.findElement("ppDBText2")->field, "M_DESC");
    // Column captions between two rules, each column's field under its caption.
    Template copy = t;
    // The band lookup runs on a mutable copy since t is const. The pointer refers into that copy,
    // so the copy must stay alive and its bands unchanged while header is in use.
    const Band *header = copy.band(BandKind::ColumnHeader);
    ASSERT_TRUE(header);
    int rules = 0;
    for (const Element &e : header->elements)
        rules += e.kind == ElementKind::Line;
    EXPECT_EQ(rules, 2);
    // Captions and fields are numbered from 1 and paired by number: ppLblCol2 must start at the
    // same x as ppDBText2.
    for (int i = 1; i <= 3; ++i)
        EXPECT_DOUBLE_EQ(t.findElement(QString("ppLblCol%1").arg(i))->x, t.findElement(QString("ppDBText%1").arg(i))->x);
    // Everything lies inside the printable width.
    for (const Band &b : t.bands)
        for (const Element &e : b.elements)
            EXPECT_LE(e.x + e.width, t.pageWidth() + 0.001) << e.name.toStdString();
}

struct BadCase {
    const char *text;
    // A fragment that the message must contain, not the whole message; the file path is checked
    // separately.
    const char *expected;
};

TEST(TemplateFile, BadFilesGiveAnErrorNamingTheFileAndTheFault)
{
    QTemporaryDir dir;
    const BadCase cases[] = {
        {"", "is empty"},
        {"band kind=detail height=5\n", "not a report template"},
        {"report name=X\nband kind=detail height=5\n  sticker name=a x=0 y=0 w=1 h=1\n", "line 3: unknown element kind \"sticker\""},
        {"report name=X\nband kind=detail height=5\n  label name=a x=zero y=0 w=1 h=1\n", "line 3: \"zero\" is not a number for x"},
        {"report name=X\nband kind=detail height=5\n  label name=a text=\"open\n", "line 3: unterminated text"},
        {"report name=X\nband kind=middle height=5\n", "line 2: unknown kind \"middle\""},
        {"report name=X\n  label name=a x=0 y=0 w=1 h=1\n", "outside a band"},
        {"report name=X\nband kind=detail\n  label name=a\n  label name=A\n", "two elements named \"A\""},
        {"report name=X\nband kind=groupheader height=5\n", "group=<field>"},
        {"report name=X\nband kind=detail\n  subreport name=s report=Nope\n", "unknown detail report \"Nope\""},
        {"report name=X\ndetailreport name=L dataset=D\nband kind=detail\n", "has no \"end\""},
        {"report name=X left=150 right=100\n", "no room"},
        // a detail report that prints itself, directly or through another
        {"report name=X\nband kind=detail\n  subreport name=s report=L\ndetailreport name=L dataset=D\n"
         "  band kind=detail\n    subreport name=t report=l\nend\n",
         "detail report \"L\" prints itself"},
        {"report name=X\nband kind=detail\n  subreport name=s report=L\ndetailreport name=L dataset=D\n"
         "  band kind=detail\n    subreport name=t report=M\nend\ndetailreport name=M dataset=E\n"
         "  band kind=summary\n    subreport name=u report=L\nend\n",
         "prints itself"},
    };
    for (const BadCase &c : cases) {
        const QString path = dir.path() + "/Bad.rtm";
        QFile f(path);
        // The same path serves every case, so truncating keeps the tail of a longer earlier text
        // out of a shorter one.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.text);
        // Closing flushes the buffered text to disk; without it loadTemplate could read an
        // incomplete file.
        f.close();
        try {
            loadTemplate(path);
            // Reached only when the load did not throw. The failure is not fatal, so the remaining
            // cases still run.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ReportError &e) {
            // Messages show the path with the platform's own separators, so the expected path is
            // converted before the comparison.
            EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(path))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(c.expected)) << e.message().toStdString();
        }
    }
}

// Detail reports nested in a chain (no cycle): as deep as real layouts
// nest they load; deeper ones are refused when read, naming the template
// and the depth, a chain of twenty thousand as quickly as a short one.
TEST(TemplateFile, DetailReportsNestedTooDeepAreRefusedWhenRead)
{
    QTemporaryDir dir;
    // Writes a template in which the main detail band prints L1, L1 prints L2 and so on down to
    // L<depth>, and returns its path. For depth 2 the links are s0 to L1 and s1 to L2.
    const auto chain = [&](int depth) {
        QString text = "report name=X\nband kind=detail\n  subreport name=s0 report=L1\n";
        for (int i = 1; i <= depth; ++i) {
            text += QString("detailreport name=L%1 dataset=D\n  band kind=detail\n").arg(i);
            // The last report prints nothing further, which ends the chain without an unknown
            // reference or a cycle.
            if (i < depth)
                text += QString("    subreport name=s%1 report=L%2\n").arg(i).arg(i + 1);
            text += "end\n";
        }
        const QString path = dir.path() + QString("/Chain%1.rtm").arg(depth);
        QFile f(path);
        // An ASSERT would not compile here: it returns without a value, while this lambda returns
        // a string.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
        // The file object is destroyed on return, which flushes and closes the file before the
        // caller loads it.
        return path;
    };
    // 32 is the deepest nesting accepted, and the 33 below is the first one refused.
    EXPECT_EQ(loadTemplate(chain(32)).subReports.size(), 32u);
    for (int depth : {33, 20000}) {
        const QString path = chain(depth);
        try {
            loadTemplate(path);
            ADD_FAILURE() << "accepted a nesting of " << depth;
        } catch (const ReportError &e) {
            EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(path))) << e.message().toStdString();
            // The message must give the real depth, so for the long chain the check has to measure
            // all 20000 levels and not stop at the limit.
            EXPECT_TRUE(e.message().contains(QString("detail reports nest %1 deep").arg(depth)))
                << e.message().toStdString();
        }
    }
}

TEST(TemplateFile, MissingOrBinaryFileIsReported)
{
    QTemporaryDir dir;
    try {
        loadTemplate(dir.path() + "/User Group 3.rtm");
        ADD_FAILURE();
    } catch (const ReportError &e) {
        // Only the start and the file name are compared, which leaves the directory part and its
        // separators out of the check.
        EXPECT_TRUE(e.message().startsWith("Report template not found: "));
        EXPECT_TRUE(e.message().endsWith("User Group 3.rtm"));
    }
    QFile f(dir.path() + "/Old.rtm");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The length is explicit because the data holds a zero byte: four letters and four further
    // bytes make 8, while a plain C string would stop after the fourth.
    f.write(QByteArray("TPF0\x00\x01\xff\xfe", 8));
    f.close();
    try {
        loadTemplate(dir.path() + "/Old.rtm");
        ADD_FAILURE();
    } catch (const ReportError &e) {
        EXPECT_TRUE(e.message().contains("Old.rtm is not a text template"));
    }
}

TEST(FieldsUsed, EachDatasetGetsTheFieldsItsPrintedElementsGroupsAndLinksRead)
{
    // The template mixes elements that count with ones that must not: a hidden field, a field in a
    // hidden band, a label whose text looks like a field name, and a field that names another
    // dataset.
    const Template t = templateFromText(R"(report name=T
band kind=groupheader height=5 group=m_brand
  field name=ppBrand x=0 y=0 w=20 h=5 field=BRANDDESC
band kind=detail height=10
  field name=ppCode x=0 y=0 w=20 h=5 field=M_PLUCODE
  field name=ppHidden x=20 y=0 w=20 h=5 field=M_REMARK visible=0
  field name=ppOther x=40 y=0 w=20 h=5 field=M_NOTE dataset=Notes
  memo name=ppMemo x=60 y=0 w=20 h=5 field=M_DESC
  label name=ppLabel x=80 y=0 w=20 h=5 text=M_LABEL
  subreport name=ppSub x=0 y=5 w=100 h=5 report=Prices
band kind=summary height=5
  field name=ppTotal x=0 y=0 w=20 h=5 field=M_QTY aggregate=sum
band kind=pagefooter height=5 visible=0
  field name=ppFoot x=0 y=0 w=20 h=5 field=M_FOOT
detailreport name=Prices dataset=ListPrice master=M_PLULINKID detail=M_LINK
  band kind=detail height=5
    field name=ppPrice x=0 y=0 w=20 h=5 field=M_PRICE
    field name=ppCode2 x=20 y=0 w=20 h=5 field=m_plucode
end
)",
                                        "t.rtm");
    struct Case {
        const char *dataset;
        QStringList fields;
    };
    // Names come back in upper case, so group=m_brand gives M_BRAND, and dataset names match in
    // any case. The first row leaves out M_REMARK and M_FOOT as hidden and M_NOTE as belonging to
    // Notes. The link splits in two: its master field M_PLULINKID counts for the outer dataset,
    // its detail field M_LINK for ListPrice. An unknown dataset gives an empty list, not an error.
    const Case cases[] = {
        {"", {"M_BRAND", "BRANDDESC", "M_PLUCODE", "M_DESC", "M_PLULINKID", "M_QTY"}},
        {"listprice", {"M_LINK", "M_PRICE", "M_PLUCODE"}},
        {"Notes", {"M_NOTE"}},
        {"Unknown", {}},
    };
    for (const Case &c : cases) {
        // Adds the dataset name to a failure message, since the rows share one check.
        SCOPED_TRACE(c.dataset);
        // The lists are compared in order, so fields must come out as the bands and elements are
        // met: M_QTY from the summary follows the detail band's fields.
        EXPECT_EQ(fieldsUsed(t, QString::fromLatin1(c.dataset)), c.fields);
    }
}

} // namespace
