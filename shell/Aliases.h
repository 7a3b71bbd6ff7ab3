#pragma once
// The five database aliases made to match this machine's Register.ini.
#include <QString>
#include <functional>

// Writes a progress text into the loading window's status line.
using StatusWriter = std::function<void(const QString &)>;

// Makes POSSYS, POSAPP, POSSTK, POSHIS and POSTMP point at the server values of
// the settings, in that order, and saves the alias table. A missing database
// file or an error of the alias table is shown as an error and gives false;
// aliases treated before the failure keep their new values.
bool RegisterAliases(const StatusWriter &status = {});

// Caption of a Database Server menu item: the part after the first "=" of the
// alias's first parameter line (its server name); empty for an unknown alias.
QString AliasMenuCaption(const QString &alias);
