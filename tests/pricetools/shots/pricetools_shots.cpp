// Pictures of the listing filter (ranges open, with the price grouping) and
// of a listing dialog at 1366 x 768, for a person to look at; written to
// /tmp/shots/47. Not part of the test suite (it checks nothing).
#include "../ListingFixture.h"
#include "tests/support/WindowPictures.h"

#include <QComboBox>
#include <QDir>

namespace {

const QString Folder = "/tmp/shots/47";

class Shots : public ListingTest {};

} // namespace

TEST_F(Shots, FilterAndListingDialog)
{
    QDir().mkpath(Folder);
    master("MAS_BRAND", "BR1", "First brand");
    master("MAS_BRAND", "BR9", "Last brand");
    item("A1", "BR1");
    TdlgStockFilter &f = openFilter();
    testsupport::saveDialogPicture(&f, Folder + "/filter.png");
    choose(1);
    tickFilter();
    f.ComboBox1->setCurrentIndex(int(PriceGrouping::Brand));
    testsupport::saveDialogPicture(&f, Folder + "/filter-ranges.png");
    onListing = [](TdlgStockListing &d) { testsupport::saveDialogPicture(&d, Folder + "/listing-dialog.png"); };
    f.ComboBox1->setCurrentIndex(0);
    run();
}
