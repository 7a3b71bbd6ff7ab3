/*
 * Answers which fields changed in a save, and records which fields rules read while a dataset is
 * being edited. The scope objects choose, per thread, the dataset whose reads NoteRead records;
 * the marks collect in a table shared by all threads until ForgetRuleReads removes them.
 */
#include "SaveChanges.h"
#include "Dataset.h"

#include <QHash>
#include <QMutex>

namespace db {

namespace {

// The save's own record of what the user changed is the dataset's, kept for
// the table's save; read here through a derived class's view of it.
struct SaveView : Dataset {
    // Naming the protected member through the derived class is what C++ permits here; the pointer
    // still has Dataset's type, so it can be called on ds without a SaveView object.
    static const std::vector<bool> &changed(const Dataset &ds) { return (ds.*&SaveView::changedBeforePost)(); }
};

thread_local const Dataset *g_recording = nullptr;
QMutex g_readsLock;
// Keyed by address, so an entry has to be forgotten before another dataset can come to live at the
// same one.
QHash<const Dataset *, std::vector<bool>> g_reads;

} // namespace

QStringList ChangedInSave(const Dataset &ds)
{
    QStringList names;
    const std::vector<bool> &changed = SaveView::changed(ds);
    // Fields beyond the end of the record count as unchanged.
    for (int i = 0; i < ds.fieldCount() && size_t(i) < changed.size(); ++i)
        if (changed[size_t(i)] && ds.field(i).isData())
            names << ds.field(i).name();
    return names;
}

bool ChangedInSave(const Dataset &ds, const QString &field)
{
    const Field *f = ds.findField(field);
    const std::vector<bool> &changed = SaveView::changed(ds);
    return f && f->index() >= 0 && size_t(f->index()) < changed.size() && changed[size_t(f->index())];
}

// Suspends recording on this thread until the scope ends, then resumes what was running before.
ReadsWorkedOutAgain::ReadsWorkedOutAgain() : m_previous(g_recording)
{
    g_recording = nullptr;
}

ReadsWorkedOutAgain::~ReadsWorkedOutAgain()
{
    g_recording = m_previous;
}

namespace detail {

// An inner scope takes over from an outer one, so scopes must end in reverse order on the thread
// that made them.
RecordRuleReads::RecordRuleReads(const Dataset &ds) : m_previous(g_recording)
{
    g_recording = &ds;
}

RecordRuleReads::~RecordRuleReads()
{
    g_recording = m_previous;
}

void NoteRead(const Dataset &ds, int fieldIndex)
{
    if (g_recording != &ds || fieldIndex < 0 || !ds.inEditMode())
        return;
    QMutexLocker hold(&g_readsLock);
    std::vector<bool> &reads = g_reads[&ds];
    // Grows to fit the index: marking field 5 in a list of 3 makes it 6 long, with the gap false.
    if (reads.size() <= size_t(fieldIndex))
        reads.resize(size_t(fieldIndex) + 1, false);
    reads[size_t(fieldIndex)] = true;
}

std::vector<bool> RuleReads(const Dataset &ds)
{
    QMutexLocker hold(&g_readsLock);
    // Returns a copy, empty if nothing was recorded.
    return g_reads.value(&ds);
}

void ForgetRuleReads(const Dataset &ds)
{
    QMutexLocker hold(&g_readsLock);
    g_reads.remove(&ds);
}

} // namespace detail
} // namespace db
