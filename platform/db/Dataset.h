#pragma once
// The dataset: named fields over a current row, with states and events.
//
// `Table` (one table read by key) and `Query` (SQL text read forward) derive
// from `Dataset`. Rows are numbered from 0 in the dataset's order; a row is
// read from the database only when it is visited or shown.
//
// Events fire in this order:
//   append/insert: beforeInsert, (new row), onNewRecord, afterInsert
//   edit:          beforeEdit, afterEdit
//   post:          beforePost, (required check, write), afterPost
//                  -- or onPostError when the check or the write fails
//   cancel:        beforeCancel, afterCancel
//   remove:        beforeDelete, (delete), afterDelete
//   open/close:    beforeOpen, afterOpen / beforeClose, afterClose
//   every move of the current row: afterScroll, then onDataChange(nullptr);
//   a field set in the buffer: onValidate, onChange, onDataChange(&field).
// A handler stops the action by throwing `Abort`: the dataset stays as it
// was (a refused post keeps Edit/Insert and the typed values).
#include "platform/db/Errors.h"
#include "platform/db/Field.h"

#include <QHash>
#include <QObject>
#include "platform/db/Connection.h"
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace db {

// Thrown by a handler to stop the action silently.
struct Abort {};

// (DatasetError, a misuse of a dataset or a bad value, is in Errors.h.)

using Row = QList<QVariant>;

// A remembered row: its key for a Table, its position for a Query.
struct Bookmark {
    QVariantList key;
    int row = -1;
    bool isNull() const { return key.isEmpty() && row < 0; }
};

enum LocateOption { CaseInsensitive = 0x1, PartialKey = 0x2 };
using LocateOptions = int;

enum FilterOption { FilterCaseInsensitive = 0x1, FilterNoPartialCompare = 0x2 };
using FilterOptions = int;

// What an onPostError / onDeleteError handler decides.
enum class ErrorAction { Fail, Abort, Retry };

// Event groups a DisableHandlers guard can switch off.
enum HandlerGroup : unsigned {
    InsertHandlers = 0x1,    // beforeInsert, onNewRecord, afterInsert
    EditHandlers = 0x2,      // beforeEdit, afterEdit
    PostHandlers = 0x4,      // beforePost, afterPost, onPostError
    CancelHandlers = 0x8,
    DeleteHandlers = 0x10,   // beforeDelete, afterDelete, onDeleteError
    ScrollHandlers = 0x20,   // afterScroll, onDataChange
    OpenHandlers = 0x40,     // before/after open and close
    FieldHandlers = 0x80,    // fields' onValidate and onChange
    AllHandlers = 0xff,
};

class Filter;

class Dataset : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert, CalcFields };

    explicit Dataset(QObject *parent = nullptr);
    ~Dataset() override;

    // ---- connection ----
    void setConnection(Database connection);
    // A named connection opened by db::connect().
    void setConnectionName(const QString &name);
    Database connection() const { return m_db; }

    // ---- open / close ----
    void open();
    void close();
    bool active() const { return m_state != State::Inactive; }
    void setActive(bool active) { active ? open() : close(); }
    State state() const { return m_state; }
    bool inEditMode() const { return m_state == State::Edit || m_state == State::Insert; }
    // True when a field was set since edit()/insert().
    bool modified() const { return m_modified; }

    // ---- fields ----
    int fieldCount() const { return int(m_fields.size()); }
    Field &field(int index) const { return *m_fields.at(size_t(index)); }
    Field &fieldByName(const QString &name) const;   // DatasetError when unknown
    Field *findField(const QString &name) const;
    QStringList fieldNames() const;
    // A field defined before open so its formats and handlers are set once;
    // open() keeps it when the table or query has a column of that name.
    Field &defineField(const QString &name);
    Field &addCalculatedField(const QString &name, QMetaType::Type type, int size = 0);
    Field &addLookupField(const QString &name, QMetaType::Type type, Dataset *lookupDataset,
                          const QString &keyFields, const QString &lookupKeyFields,
                          const QString &resultField);
    // Short forms: ds["M_CODE"].asString()
    Field &operator[](const QString &name) const { return fieldByName(name); }

    // Columns only the program changes (a document's status, its sums, the
    // stamps a posting or a tool writes): their fields are read-only whatever
    // a control or a window does (a field's setReadOnly(false) does not undo
    // it), so no save of this dataset writes them; the program changes them
    // by its own statements. Kept over every open; names the dataset lacks
    // are ignored.
    void setProgramColumns(const QStringList &names);
    const QStringList &programColumns() const { return m_programColumns; }
    // Rows only shown (the balances only the stock ledger writes): edit,
    // insert and delete are refused and every field is read-only.
    void setReadOnly(bool readOnly);
    bool readOnly() const { return m_readOnly; }

    // ---- moving ----
    void first();
    void last();
    void next();
    void prior();
    int moveBy(int distance);
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty();
    int recordCount();                 // reads all keys (Table) or all rows (Query)
    int row() const { return m_cur; }  // current row, from 0; -1 when empty
    int recNo() const { return m_cur + 1; }
    void setRow(int row);              // moves to a row (clamped)

    // Rows known without reading further, and reading further by steps (grids).
    int knownRowCount() const;
    bool canFetchMore() const;
    void fetchMore(int rows = 256);

    // ---- editing ----
    void append();
    void insert();
    void edit();
    void post();
    void cancel();
    void remove();
    void refresh();
    // Posts a modified record, cancels an unmodified one (as a move does).
    void checkBrowseMode();
    // Rows the program itself just rewrote by its own statements (a line's
    // taxes, the header's sums a line's save wrote, a tool's values): the
    // rows read so far whose fields ("A;B") equal the values are read again,
    // so that the next edit of one is tested on what is stored and not on
    // what the program has since replaced; only another user's change then
    // refuses it. The current row keeps its place; an edit in progress keeps
    // what the user typed, and its other fields, and what its save is
    // tested on, become the row as stored. Asked while this dataset's own
    // save runs, it is done when the save has ended. Rows added or removed
    // are refresh()'s. (A save reads its own record again the same way once
    // its handlers have run, for what they wrote into it.)
    void rereadRows(const QString &fields, const QVariantList &values);
    // A record whose afterPost writes rows of its own that must agree with
    // it (a mirror in another database): each post runs in one transaction
    // over these connections, the record's write and afterPost's writes
    // committed together or not at all. A caller's own transaction on them
    // takes its place. Empty (the default): each write commits by itself.
    void setPostTransaction(std::vector<Database> connections) { m_postConnections = std::move(connections); }

    // ---- searching ----
    // Moves to the first row whose fields ("A;B") equal the values; false and
    // no move when none does.
    bool locate(const QString &fields, const QVariantList &values, LocateOptions options = 0);
    bool locate(const QString &field, const QVariant &value, LocateOptions options = 0)
    {
        return locate(field, QVariantList{value}, options);
    }
    // Value(s) of resultFields of the first matching row, without moving;
    // null when none matches. Several result fields give a QVariantList.
    virtual QVariant lookup(const QString &keyFields, const QVariantList &values,
                            const QString &resultFields);

    // ---- bookmarks ----
    Bookmark bookmark();
    void gotoBookmark(const Bookmark &bookmark);   // DatasetError when the row is gone
    bool bookmarkValid(const Bookmark &bookmark);

    // ---- filter ----
    // "M_CODE = 'A' and M_ACTIVE = 'T'": comparisons (= <> < > <= >=), and, or,
    // not, parentheses, is [not] null, upper()/lower(); a text ending in '*'
    // compares the start. Active while filtered() is true.
    void setFilter(const QString &expression);
    const QString &filter() const { return m_filterText; }
    void setFiltered(bool filtered);
    bool filtered() const { return m_filtered; }
    void setFilterOptions(FilterOptions options);
    FilterOptions filterOptions() const { return m_filterOptions; }

    // ---- events ----
    std::function<void(Dataset &)> beforeOpen, afterOpen, beforeClose, afterClose;
    std::function<void(Dataset &)> beforeInsert, onNewRecord, afterInsert;
    std::function<void(Dataset &)> beforeEdit, afterEdit;
    std::function<void(Dataset &)> beforePost, afterPost;
    std::function<void(Dataset &)> beforeCancel, afterCancel;
    std::function<void(Dataset &)> beforeDelete, afterDelete;
    std::function<void(Dataset &)> afterScroll;
    std::function<void(Dataset &, Field *)> onDataChange;   // nullptr: the whole record
    std::function<void(Dataset &)> onCalcFields;
    std::function<bool(Dataset &)> onFilterRecord;          // while filtered()
    std::function<ErrorAction(Dataset &, const DbError &)> onPostError;
    std::function<ErrorAction(Dataset &, const DbError &)> onDeleteError;

    // ---- for grids ----
    // Value of a field in another row, without moving (pending insert row included).
    QVariant rowValue(int row, int fieldIndex);
    QString rowDisplayText(int row, int fieldIndex);
    // Rows read from the database so far (data rows, not keys).
    qint64 rowsFetched() const { return m_rowsFetched; }

signals:
    void stateChanged();
    void currentRowChanged(int row);
    void rowChanged(int row);            // values of a row changed
    // Emitted after the change, so a grid's begin/end pair runs at once.
    void rowInserted(int row);           // a row appeared at row
    void rowRemoved(int row);            // the row at row went away
    void rowMoved(int from, int to);     // a posted row took its place in the order
    void rowsReset();                    // everything changed (open, close, order, filter)
    void rowsAppended(int first, int last);   // more rows became known at the end

protected:
    // ---- what Table and Query provide ----
    virtual void doOpen() = 0;                      // fields and reading set up
    virtual void doClose() = 0;
    virtual int sourceCount() const = 0;            // rows known so far
    virtual bool sourceComplete() const = 0;        // every row known
    virtual bool sourceFetchTo(int index) = 0;      // make row `index` known; false when there is none
    virtual const Row &sourceRow(int index) = 0;    // values (data + calculated)
    virtual bool canModify() const { return false; }
    bool mayModify() const { return canModify() && !m_readOnly; }
    // Writes the insert; returns the source position of the new row.
    virtual int sourceInsert(Row &buffer, int hint);
    // Writes changed fields; returns the new source position of the row.
    // editBaseline() holds the row as the user saw it when the edit began.
    // Refused with RecordChanged when the row no longer holds it; the source
    // then puts the row as it is now into the buffer's unchanged fields.
    virtual int sourceUpdate(int index, Row &buffer, const std::vector<bool> &changed);
    virtual void sourceDelete(int index);
    virtual void sourceRefresh() = 0;               // re-read, rows as they are now
    // Whether a row was read already (rows not read yet are read as they
    // are when they are); and reading rows again, false when the source
    // cannot tell a row by its key.
    virtual bool sourceRowRead(int) const { return true; }
    virtual bool sourceReread(const std::vector<int> &) { return false; }
    virtual QVariantList sourceKey(int index);      // key of a row for bookmarks
    virtual int sourceFind(const QVariantList &key);   // -1 when absent
    // A locate the database can answer; nullopt when the dataset must scan.
    virtual std::optional<int> sourceLocate(const QStringList &fields, const QVariantList &values,
                                            LocateOptions options);
    virtual void sourceFilterChanged() {}           // SQL filter text or options changed
    virtual bool sqlCanFilter(const Filter &filter) const;   // the database can apply it
    virtual void initNewRow(Row &row);              // values a new row starts with (master links)

    // ---- helpers for subclasses ----
    // The record as read when the current edit began (Edit state only).
    Row &editBaseline() { return m_oldBuffer; }
    // The fields changed before the post's beforePost: what the user (and
    // the field rules of what they typed) changed. What beforePost adds is
    // the program's own stamp of the save (who, when).
    const std::vector<bool> &changedBeforePost() const { return m_changedBeforePost; }
    Field &addDataField(const QString &name, QMetaType::Type type);
    void removeAutoFields();              // drops fields open() made before
    void finishFieldList();               // indexes after fields were added
    int dataFieldCount() const { return m_dataFieldCount; }
    bool hasComputedFields() const { return m_computedFields > 0; }
    void computeFields(Row &row);         // calculated and lookup values of a row
    Row blankRow() const;
    void countFetched(qint64 rows) { m_rowsFetched += rows; }
    // The parsed filter when it is active and the database can apply it.
    const Filter *sqlFilter() const;
    bool needsClientFilter() const;
    // Re-reads after a change of what the rows are (range, order, master).
    void reopenRows();
    void fire(const std::function<void(Dataset &)> &handler, unsigned group);
    void checkActive() const;
    bool handlersOn(unsigned group) const { return (m_disabledGroups & group) == 0; }
    Field *findFieldExact(const QString &upperName) const;
    QList<Field *> fieldList(const QString &names) const;   // "A;B" -> fields
    static bool sameValue(const QVariant &a, const QVariant &b, bool caseInsensitive, bool partial);

    Database m_db;

private:
    friend class Field;
    friend class DisableHandlers;
    friend class DisableControls;

    // visible rows: the client filter's selection of source rows, plus the
    // pending insert row.
    int visibleCount() const;
    bool visibleExists(int row);
    int sourceOf(int row) const;          // -1 for the pending insert row
    int visibleOf(int source) const;      // -1 when filtered out
    void rebuildClientFilter();
    bool clientAccepts(int source);
    void loadCurrent();
    void scrolled();
    void setState(State state);
    void startInsert(bool append);
    void postWithHandlers();
    void doPost();
    // The saved record read again, and the rows asked for while it was saved.
    void rereadAfterPost();
    void showReread(const std::vector<int> &sources);
    // Runs a database write; on an engine error the error handler decides:
    // try again, stop silently (Abort) or let the error through.
    void runWithErrorHandler(const std::function<void()> &write,
                             const std::function<ErrorAction(Dataset &, const DbError &)> &handler,
                             unsigned group);
    void fieldChanged(Field &field);
    void notifyReset();
    void applyFilter();
    bool notifying() const { return m_controlsDisabled == 0; }

    std::vector<std::unique_ptr<Field>> m_fields;
    QHash<QString, Field *> m_fieldIndex;   // upper-case name
    int m_dataFieldCount = 0;
    int m_computedFields = 0;

    State m_state = State::Inactive;
    Row m_buffer;                 // current record
    Row m_oldBuffer;              // as read, during Edit
    std::vector<bool> m_changed;  // per field, since edit()/insert()
    std::vector<bool> m_changedBeforePost;
    bool m_modified = false;
    int m_cur = -1;
    bool m_bof = true;
    bool m_eof = true;
    int m_insertRow = -1;         // visible position of the pending insert row
    int m_insertHint = -1;        // source position before which it goes

    QString m_filterText;
    std::unique_ptr<Filter> m_filter;
    bool m_filtered = false;
    FilterOptions m_filterOptions = 0;
    bool m_clientFilter = false;
    std::vector<int> m_visible;   // source rows accepted by the client filter
    bool m_visibleComplete = false;

    QStringList m_programColumns;   // upper-case names
    bool m_readOnly = false;
    std::vector<Database> m_postConnections;
    int m_posting = 0;
    std::vector<std::pair<QString, QVariantList>> m_rereadAfterPost;

    unsigned m_disabledGroups = 0;
    int m_controlsDisabled = 0;
    qint64 m_rowsFetched = 0;
};

// Switches handlers of a dataset off while it lives, back on when it leaves
// its scope, also on an error. Nestable.
class DisableHandlers {
public:
    explicit DisableHandlers(Dataset &dataset, unsigned groups = AllHandlers);
    ~DisableHandlers();
    DisableHandlers(const DisableHandlers &) = delete;
    DisableHandlers &operator=(const DisableHandlers &) = delete;

private:
    Dataset &m_dataset;
    unsigned m_previous;
};

// Stops grids following the dataset while it lives (a loop over many rows);
// grids are brought up to date when the last guard goes.
class DisableControls {
public:
    explicit DisableControls(Dataset &dataset);
    ~DisableControls();
    DisableControls(const DisableControls &) = delete;
    DisableControls &operator=(const DisableControls &) = delete;

private:
    Dataset &m_dataset;
};

// "A; b ;C" -> {"A","B","C"}
QStringList splitFieldNames(const QString &names);
// "NAME" -> "\"NAME\"" (names come from code, never from input)
QString quoteIdentifier(const QString &name);

} // namespace db
