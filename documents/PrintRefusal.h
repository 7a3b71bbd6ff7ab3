#pragma once
// Who may print a stock document: the print and preview commands of every
// kind refuse a document that is neither posted nor locked, unless the user
// holds the right to print a document of any status.
#include <QString>
#include <functional>

namespace documents {

extern const QString PrintAnyStatusCode;   // "PRUNPS"
extern const QString PrintRefusalText;     // "Not Allow To Print or Preview !\r\nOnly posted ..."

// The refusal of the print command: empty when the user holds the right to
// print a document of any status, or the document is posted or locked.
QString PrintRefusal(const QString &status, bool holdsPrintRight);
// The print command's check: the refusal shown; true when printing may go
// on. The right is asked only for a document that needs it.
bool PrintAllowed(const QString &status, const std::function<bool(const QString &code)> &hasAccess);

} // namespace documents
