#pragma once
// Registers the item window's tools for work on the whole item file: the
// bulk tax and consignment flags, the turnover and average-cost enquiries,
// the item enquiry, the container info and the choice of grid columns.
void RegisterItemToolWindows();
