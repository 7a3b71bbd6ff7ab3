/*
 * Defines five small master files (shifts, premiums, money notes, price levels and exchange rates)
 * and the windows that edit them. A definition function describes table, connection, grid and
 * listing; the window passes it to TfrmMasterFile, which builds the common parts, and then
 * attaches its own field rules and, in most cases, the list of fields to copy. Shifts are edited
 * on the record tab, the other four in the grid. Where a window sets starting values, it calls the
 * inherited NewRecord first. The listing dialogs add the number pictures to the report shortly
 * before it is used.
 */
#include "masters/frm_TillMasters.h"

#include "masters/MasterListing.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Layout.h"
#include "security/dm_User.h"
#include "shell/CopyDSRec.h"
#include "shell/Settings.h"

#include <QGridLayout>

namespace {
using ui::EditorKind;

// The key column of a grid-edited master takes upper-case text.
void UpperCaseKey(db::Field &field)
{
    // Text "vip" is stored as "VIP". The change is made as the text is set, so the row already
    // holds capitals before it is posted.
    field.onSetText = [](db::Field &f, const QString &text) { f.setValue(text.toUpper()); };
}

// The format is left empty here. Numeric columns get their picture later in PrepareReport; the
// shift times need "hh:nn" and are therefore written out in full instead of using this helper.
report::Column listingColumn(const QString &field, const QString &caption, double width,
                             report::Align align = report::Align::Left)
{
    return {field, caption, width, {}, align};
}

// The three widths add up to 135. A definition appends its own columns to the returned copy:
// shifts reach 175 with two times of 20, premiums 160 with a rate of 25.
std::vector<report::Column> codeDescColumns()
{
    return {listingColumn("M_CODE", "CODE", 25), listingColumn("M_DESC", "DESCRIPTION", 55),
            listingColumn("M_ODESC", "OTHER DESCRIPTION", 55)};
}
} // namespace

// The definition is built on the first call and lives until the program ends, so the window can
// hand the reference to its base class and later calls get the same object. The other definition
// functions work the same way.
const MasterFileDef &ShiftDef()
{
    static const MasterFileDef def = [] {
        MasterFileDef d("Shift", "Shift", "MAS_SHIFT", "POSAPP", "CoShiftDB", "CoShiftStk", "SHIFTX");
        d.sortFields = {"M_CODE", "M_DESC", "M_ODESC"};
        // The columns are read-only and editInGrid is not set, because shifts are changed through
        // the edits on the record tab, where the two time fields are added.
        d.columns = {ui::column("M_CODE", "Code", 10, EditorKind::ReadOnly),
                     ui::column("M_DESC", "Description", 30, EditorKind::ReadOnly),
                     ui::column("M_ODESC", "Other Description", 30, EditorKind::ReadOnly),
                     ui::column("M_STARTTIME", "Start Time", 12, EditorKind::ReadOnly),
                     ui::column("M_ENDTIME", "End Time", 12, EditorKind::ReadOnly)};
        std::vector<report::Column> columns = codeDescColumns();
        // In this format "nn" stands for minutes, so the default end time of a new shift prints as
        // 23:59.
        columns.push_back({"M_STARTTIME", "START TIME", 20, "hh:nn", report::Align::Left});
        columns.push_back({"M_ENDTIME", "END TIME", 20, "hh:nn", report::Align::Left});
        d.listing = {"Shift", "Shift.rtm", "Shift Listing", columns};
        d.logCancel = true;
        return d;
    }();
    return def;
}

const MasterFileDef &PremiumDef()
{
    static const MasterFileDef def = [] {
        MasterFileDef d("Premium", "Premium", "MAS_PREMIUM", "POSAPP", "CoPremiumDB", "CoPremiumStk", "PREMIU");
        d.sortFields = {"M_CODE", "M_DESC", "M_ODESC"};
        // The columns carry no read-only kind, since editInGrid below makes the grid the place
        // where premiums are typed.
        d.columns = {ui::column("M_CODE", "Code", 10), ui::column("M_DESC", "Description", 30),
                     ui::column("M_ODESC", "Other Description", 30), ui::column("M_PREMIUM", "Rate (%)", 12)};
        std::vector<report::Column> columns = codeDescColumns();
        // Right-aligned so the figures line up; TdlgPremiumDoc sets the picture for this column by
        // its field name, which must stay the same in both places.
        columns.push_back(listingColumn("M_PREMIUM", "RATE (%)", 25, report::Align::Right));
        d.listing = {"Premium", "Premium.rtm", "Premium Listing", columns};
        d.logCancel = true;
        d.editInGrid = true;
        return d;
    }();
    return def;
}

const MasterFileDef &MoneyNoteDef()
{
    static const MasterFileDef def = [] {
        MasterFileDef d("Money Note", "MoneyNote", "MAS_MONEYNOTE", "POSAPP", "CoMoneyNoteDB", "CoMoneyNoteStk",
                        "MONEYN");
        d.columns = {ui::column("M_DESC", "Description", 40), ui::column("M_ODESC", "Other Description", 40),
                     ui::column("M_RATE", "Amount", 14)};
        d.listing = {"Money Note",
                     "Money Note.rtm",
                     "Money Note Listing",
                     {listingColumn("M_DESC", "DESCRIPTION", 70), listingColumn("M_ODESC", "OTHER DESCRIPTION", 70),
                      listingColumn("M_RATE", "AMOUNT", 30, report::Align::Right)}};
        // There is no code column: the description identifies a money note. That is why
        // TfrmMoneyNote puts M_DESC in capitals where the other grid-edited masters do so with
        // M_CODE.
        d.keyField = "M_DESC";
        d.keyFixed = false;
        d.editInGrid = true;
        return d;
    }();
    return def;
}

const MasterFileDef &PriceLevelDef()
{
    static const MasterFileDef def = [] {
        MasterFileDef d("Price Level", "PriceLevel", "MAS_PRICELEVEL", "POSAPP", "CoPriceLevelDB",
                        "CoPriceLevelStk", "PRICEL");
        d.sortFields = {"M_CODE", "M_DESC"};
        ui::GridColumn cost = ui::column("M_COSTTYPE", "Calc. Profit Cost", 22, EditorKind::DropDown);
        // The drop-down shows the words and stores the codes, matched by position, so the two
        // lists must keep the same order.
        cost.codes = CostTypeCodes;
        cost.words = CostTypeWords;
        d.columns = {ui::column("M_CODE", "Code", 10), ui::column("M_DESC", "Description", 30),
                     ui::column("M_ODESC", "Other Description", 30), cost,
                     ui::column("M_AUTO_ADD", "Auto Add", 12, EditorKind::CheckBox)};
        d.listing = {"Price Level", "Price Level.rtm", "Price Level Listing", {}};
        d.logCancel = true;
        d.editInGrid = true;
        return d;
    }();
    return def;
}

const MasterFileDef &ForexDef()
{
    static const MasterFileDef def = [] {
        MasterFileDef d("Foreign Rate", "Forex", "MAS_EXCHANGE", "POSAPP", "CoExchangeDB", "CoExchangeStk",
                        "FOREIG");
        d.sortFields = {"M_CODE", "M_DESC", "M_ODESC"};
        d.columns = {ui::column("M_CODE", "Code", 10), ui::column("M_DESC", "Description", 30),
                     ui::column("M_ODESC", "Other Description", 30), ui::column("M_FOREIGN", "Foreign", 14),
                     ui::column("M_LOCAL", "Local", 14), ui::column("M_SYMBOL", "Symbol", 10)};
        // The listing prints the local side before the foreign one, while the grid shows foreign
        // first. The fields are addressed by name, so the differing order does not mix up the
        // values.
        std::vector<report::Column> columns = {listingColumn("M_CODE", "CODE", 20),
                                               listingColumn("M_DESC", "DESCRIPTION", 45),
                                               listingColumn("M_ODESC", "OTHER DESCRIPTION", 45),
                                               listingColumn("M_LOCAL", "LOCAL", 25, report::Align::Right),
                                               listingColumn("M_FOREIGN", "FOREIGN", 25, report::Align::Right),
                                               listingColumn("M_SYMBOL", "SYMBOL", 14)};
        d.listing = {"Exchange", "Exchange.rtm", "Foreign Rate Listing", columns};
        d.editInGrid = true;
        return d;
    }();
    return def;
}

// ---- shifts --------------------------------------------------------------------------------

TfrmShift::TfrmShift(QWidget *parent) : TfrmMasterFile(ShiftDef(), parent)
{
    db::Table &t = tblMaster();
    t.fieldByName("M_STARTTIME").setDisplayLabel("Start Time");
    t.fieldByName("M_ENDTIME").setDisplayLabel("End Time");
    // The time rule is attached before the two edits are created on these fields, and NewRecord
    // depends on it when it sets times as text.
    SetTimeOfDayField(t.fieldByName("M_STARTTIME"));
    SetTimeOfDayField(t.fieldByName("M_ENDTIME"));
    // The key M_CODE is left out of the copied fields, because a copy needs a code of its own. The
    // other lists in these windows leave out their keys too.
    CopyRec->Fields = {"M_DESC", "M_ENDTIME", "M_ODESC", "M_STARTTIME"};

    // descriptions of 20 characters
    for (TDBEdit *e : {DBEdit2, DBEdit3})
        e->setMaximumWidth(e->fontMetrics().averageCharWidth() * 28);
    // These edits do not exist while the base constructor runs, so whatever it loaded into the
    // record tab did not include them. The RefreshRecord call at the end fills them for the first
    // time.
    edtStartTime = AddEdit(TabSheet2, "edtStartTime", "M_STARTTIME");
    edtEndTime = AddEdit(TabSheet2, "edtEndTime", "M_ENDTIME");
    for (TDBEdit *e : {edtStartTime, edtEndTime})
        e->setMaximumWidth(e->fontMetrics().averageCharWidth() * 10);
    ui::addFieldRow(recordGrid, {"Start Time", edtStartTime, "Label3"});
    ui::addFieldRow(recordGrid, {"End Time", edtEndTime, "Label4"});
    recordGrid->setColumnStretch(2, 1);   // the edits stay beside their captions
    RefreshRecord();
}

void TfrmShift::NewRecord()
{
    // The inherited defaults come first, so that they cannot overwrite the times set below.
    TfrmMasterFile::NewRecord();
    // A new shift covers the whole day, 00:00 to 23:59, until the user narrows it. The values are
    // given as text and so pass through the field's own text conversion.
    tblMaster().fieldByName("M_STARTTIME").setText("00:00");
    tblMaster().fieldByName("M_ENDTIME").setText("23:59");
}

void TfrmShift::RefreshRecord()
{
    TfrmMasterFile::RefreshRecord();
    // The pointers are tested because a refresh can arrive while the constructor is still at work
    // and the edits have not been created.
    for (TDBEdit *e : {edtStartTime, edtEndTime})
        if (e)
            e->RefreshFromField();
}

// ---- premiums ------------------------------------------------------------------------------

TfrmPremium::TfrmPremium(QWidget *parent) : TfrmMasterFile(PremiumDef(), parent)
{
    UpperCaseKey(tblMaster().fieldByName("M_CODE"));
    // Rounding and picture belong to the field itself, so they hold wherever the rate is edited,
    // not just in one grid column.
    SetRoundedField(tblMaster().fieldByName("M_PREMIUM"), RatRoundDigits, RAT_PICTURE, RatFormat, false);
    CopyRec->Fields = {"M_DESC", "M_ODESC", "M_PREMIUM"};
}

void TfrmPremium::NewRecord()
{
    TfrmMasterFile::NewRecord();
    // Starts the rate at zero instead of leaving it empty.
    tblMaster().fieldByName("M_PREMIUM").setValue(0.0);
}

void TdlgPremiumDoc::PrepareReport(report::Report &report)
{
    // Uses the same picture as the field in the window, so the printed rate looks like the one on
    // screen.
    FormatReportField(report, "M_PREMIUM", RAT_PICTURE);
}

// ---- money notes ---------------------------------------------------------------------------

TfrmMoneyNote::TfrmMoneyNote(QWidget *parent) : TfrmMasterFile(MoneyNoteDef(), parent)
{
    // M_DESC is the key here, as MoneyNoteDef sets it.
    UpperCaseKey(tblMaster().fieldByName("M_DESC"));
    SetRoundedField(tblMaster().fieldByName("M_RATE"), AmtRoundDigits, AMT_PICTURE, AmtFormat, false);
    // Neither the key nor the amount is copied: a new note takes over the other description and
    // keeps the zero set by NewRecord unless the user types an amount.
    CopyRec->Fields = {"M_ODESC"};
}

void TfrmMoneyNote::NewRecord()
{
    TfrmMasterFile::NewRecord();
    tblMaster().fieldByName("M_RATE").setValue(0.0);
}

void TdlgMoneyNoteDoc::PrepareReport(report::Report &report)
{
    // M_RATE holds a money amount despite its name, hence the amount picture and not the rate
    // picture that premiums use.
    FormatReportField(report, "M_RATE", AMT_PICTURE);
}

// ---- price levels --------------------------------------------------------------------------

TfrmPriceLevel::TfrmPriceLevel(QWidget *parent) : TfrmMasterFile(PriceLevelDef(), parent)
{
    // The key is the one field that needs a rule: the cost type is chosen from a list and the
    // automatic flag is a check box. No copy list is set here, so the one from the base class
    // stays.
    UpperCaseKey(tblMaster().fieldByName("M_CODE"));
}

// ---- exchange rates ------------------------------------------------------------------------

TfrmForex::TfrmForex(QWidget *parent) : TfrmMasterFile(ForexDef(), parent)
{
    UpperCaseKey(tblMaster().fieldByName("M_CODE"));
    // both sides of the pair are shown with four decimals and stored rounded
    // to the digits of the exchange picture
    for (const char *name : {"M_LOCAL", "M_FOREIGN"})
        SetRoundedField(tblMaster().fieldByName(name), CurRoundDigits, "0.0000", QString(), false);
    // Both sides of the rate are copied together, because one side without the other gives no
    // usable rate.
    CopyRec->Fields = {"M_DESC", "M_FOREIGN", "M_LOCAL", "M_ODESC", "M_SYMBOL"};
}

void TdlgForexDoc::PrepareReport(report::Report &report)
{
    // Paper uses the exchange picture while the window shows a fixed four decimals, so the same
    // rate can appear with a different number of digits in the two places.
    FormatReportField(report, "M_LOCAL", CUR_PICTURE);
    FormatReportField(report, "M_FOREIGN", CUR_PICTURE);
}
