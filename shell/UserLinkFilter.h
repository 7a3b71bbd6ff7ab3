#pragma once
// The logged-in user's restriction to some brands, categories, groups or
// departments, as texts the item windows and stock documents use.
#include <QString>

extern int UserLinkType;        // 0 none, 1 brand, 2 category, 3 group, 4 department
extern QString UserLinkCodes;   // ('B01','B02')
extern QString UserLinkSQL;     // Select * From Mas_Brand Where M_Code In ('B01','B02')
extern QString UserLinkFilter;  // (M_Brand='B01') or (M_Brand='B02')

// Rebuilds the four values from the user queries of the access data module,
// as the login has positioned them. Called after every successful login.
void BuildUserLinkFilter();
