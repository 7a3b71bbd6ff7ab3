#include "Dataset.h"
#include "Statements.h"
#include "Connection.h"
#include "Filter.h"
#include "SaveChanges.h"

#include <QMutex>
#include <algorithm>
#include <utility>

namespace db {

namespace {

// The fields each dataset's afterEdit set in its current edit (kept beside
// the datasets: most never stamp an edit).
QMutex g_setByEditLock;
QHash<const Dataset *, std::vector<bool>> g_setByEdit;

void setByEdit(const Dataset *ds, const std::vector<bool> &fields)
{
    QMutexLocker hold(&g_setByEditLock);
    if (std::find(fields.begin(), fields.end(), true) == fields.end())
        g_setByEdit.remove(ds);
    else
        g_setByEdit.insert(ds, fields);
}

std::vector<bool> setByEdit(const Dataset *ds)
{
    QMutexLocker hold(&g_setByEditLock);
    return g_setByEdit.value(ds);
}

// Shows another row through the fields for a moment (calculated fields,
// filters, texts of rows other than the current one).
class BufferSwap {
public:
    BufferSwap(Row &buffer, Row row) : m_buffer(buffer), m_saved(std::move(buffer)) { m_buffer = std::move(row); }
    ~BufferSwap() { m_buffer = std::move(m_saved); }
    Row take() { return m_buffer; }

private:
    Row &m_buffer;
    Row m_saved;
};

QString rtrimmed(const QString &s)
{
    int n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}

} // namespace

QStringList splitFieldNames(const QString &names)
{
    QStringList out;
    for (const QString &part : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString n = part.trimmed().toUpper();
        if (!n.isEmpty())
            out << n;
    }
    return out;
}

QString quoteIdentifier(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// ---- construction -------------------------------------------------------------

Dataset::Dataset(QObject *parent) : QObject(parent) {}

Dataset::~Dataset()
{
    setByEdit(this, {});
    detail::ForgetRuleReads(*this);
}

void Dataset::setConnection(Database connection)
{
    if (active())
        throw DatasetError("Cannot change the connection of an open dataset");
    m_db = connection;
}

void Dataset::setConnectionName(const QString &name)
{
    setConnection(db::connection(name));
}

void Dataset::checkActive() const
{
    if (!active())
        throw DatasetError("Cannot perform this operation on a closed dataset");
}

void Dataset::fire(const std::function<void(Dataset &)> &handler, unsigned group)
{
    if (handler && handlersOn(group))
        handler(*this);
}

void Dataset::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    if (notifying())
        emit stateChanged();
}

// ---- fields -------------------------------------------------------------------

Field *Dataset::findFieldExact(const QString &upperName) const
{
    return m_fieldIndex.value(upperName, nullptr);
}

Field *Dataset::findField(const QString &name) const
{
    if (Field *f = m_fieldIndex.value(name, nullptr))
        return f;
    return findFieldExact(name.trimmed().toUpper());
}

Field &Dataset::fieldByName(const QString &name) const
{
    Field *f = findField(name);
    if (!f)
        throw DatasetError("Field '" + name + "' not found");
    return *f;
}

QStringList Dataset::fieldNames() const
{
    QStringList names;
    for (const auto &f : m_fields)
        names << f->name();
    return names;
}

QList<Field *> Dataset::fieldList(const QString &names) const
{
    QList<Field *> out;
    for (const QString &n : splitFieldNames(names))
        out << &fieldByName(n);
    return out;
}

Field &Dataset::defineField(const QString &name)
{
    if (Field *f = findField(name))
        return *f;
    if (active())
        throw DatasetError("Field '" + name + "' not found");
    auto field = std::make_unique<Field>(*this, name, QMetaType::UnknownType, FieldKind::Data);
    Field *raw = field.get();
    m_fields.push_back(std::move(field));
    m_fieldIndex.insert(raw->name(), raw);
    raw->m_index = int(m_fields.size()) - 1;
    return *raw;
}

Field &Dataset::addCalculatedField(const QString &name, QMetaType::Type type, int size)
{
    if (active())
        throw DatasetError("Cannot add a field to an open dataset");
    if (findField(name))
        throw DatasetError("Duplicate field name '" + name + "'");
    auto field = std::make_unique<Field>(*this, name, type, FieldKind::Calculated);
    field->m_size = size;
    Field *raw = field.get();
    m_fields.push_back(std::move(field));
    m_fieldIndex.insert(raw->name(), raw);
    raw->m_index = int(m_fields.size()) - 1;
    ++m_computedFields;
    return *raw;
}

Field &Dataset::addLookupField(const QString &name, QMetaType::Type type, Dataset *lookupDataset,
                               const QString &keyFields, const QString &lookupKeyFields,
                               const QString &resultField)
{
    if (active())
        throw DatasetError("Cannot add a field to an open dataset");
    if (findField(name))
        throw DatasetError("Duplicate field name '" + name + "'");
    auto field = std::make_unique<Field>(*this, name, type, FieldKind::Lookup);
    field->setLookup(lookupDataset, keyFields, lookupKeyFields, resultField);
    Field *raw = field.get();
    m_fields.push_back(std::move(field));
    m_fieldIndex.insert(raw->name(), raw);
    raw->m_index = int(m_fields.size()) - 1;
    ++m_computedFields;
    return *raw;
}

Field &Dataset::addDataField(const QString &name, QMetaType::Type type)
{
    Field *f = findField(name);
    if (f && f->kind() != FieldKind::Data)
        throw DatasetError("Field '" + name + "' is both a column and a calculated field");
    if (!f) {
        auto field = std::make_unique<Field>(*this, name, type, FieldKind::Data);
        field->m_autoCreated = true;
        f = field.get();
        m_fields.push_back(std::move(field));
        m_fieldIndex.insert(f->name(), f);
    }
    f->m_type = type;
    f->m_index = -2 - m_dataFieldCount;   // marks "seen in this open", in column order
    ++m_dataFieldCount;
    return *f;
}

void Dataset::removeAutoFields()
{
    m_dataFieldCount = 0;
    for (auto &f : m_fields)
        if (f->kind() == FieldKind::Data)
            f->m_index = -1;
}

void Dataset::setProgramColumns(const QStringList &names)
{
    m_programColumns.clear();
    for (const QString &name : names)
        m_programColumns << name.trimmed().toUpper();
    for (auto &f : m_fields)
        f->m_programOwned = f->isData() && m_programColumns.contains(f->name().toUpper());
}

void Dataset::setReadOnly(bool readOnly)
{
    if (readOnly && inEditMode())
        cancel();
    m_readOnly = readOnly;
    emit stateChanged();   // the controls showing it take the new state
}

void Dataset::finishFieldList()
{
    std::vector<std::unique_ptr<Field>> data;
    data.resize(size_t(m_dataFieldCount));
    std::vector<std::unique_ptr<Field>> computed;
    for (auto &f : m_fields) {
        if (f->kind() != FieldKind::Data) {
            computed.push_back(std::move(f));
        } else if (f->m_index <= -2) {
            const int pos = -2 - f->m_index;
            data[size_t(pos)] = std::move(f);
        } else if (!f->m_autoCreated) {
            throw DatasetError("Field '" + f->name() + "' not found");
        }
    }
    m_fields.clear();
    m_fieldIndex.clear();
    for (auto &f : data)
        m_fields.push_back(std::move(f));
    for (auto &f : computed)
        m_fields.push_back(std::move(f));
    for (size_t i = 0; i < m_fields.size(); ++i) {
        m_fields[i]->m_index = int(i);
        m_fields[i]->m_programOwned =
            m_fields[i]->isData() && m_programColumns.contains(m_fields[i]->name().toUpper());
        m_fieldIndex.insert(m_fields[i]->name(), m_fields[i].get());
    }
    m_changed.assign(m_fields.size(), false);
}

Row Dataset::blankRow() const
{
    Row row;
    row.resize(qsizetype(m_fields.size()));
    return row;
}

void Dataset::computeFields(Row &row)
{
    if (m_computedFields == 0)
        return;
    if (&row == &m_buffer) {
        Row copy = m_buffer;
        computeFields(copy);
        m_buffer = std::move(copy);
        return;
    }
    if (row.size() < qsizetype(m_fields.size()))
        row.resize(qsizetype(m_fields.size()));
    const State saved = m_state;
    // The row is moved in, not shared: the calculated values written into
    // the buffer must not copy every value of the row.
    BufferSwap swap(m_buffer, std::move(row));
    m_state = State::CalcFields;
    struct Restore {
        Dataset *ds;
        State s;
        ~Restore() { ds->m_state = s; }
    } restore{this, saved};
    for (auto &f : m_fields) {
        if (f->kind() == FieldKind::Calculated) {
            m_buffer[f->m_index] = QVariant();
        } else if (f->kind() == FieldKind::Lookup) {
            QVariant result;
            if (f->lookupDataset() && f->lookupDataset()->active()) {
                QVariantList keys;
                bool anyNull = false;
                for (Field *k : fieldList(f->keyFields())) {
                    keys << m_buffer.at(k->m_index);
                    anyNull = anyNull || keys.back().isNull();
                }
                if (!anyNull)
                    result = f->lookupDataset()->lookup(f->lookupKeyFields(), keys, f->lookupResultField());
            }
            m_buffer[f->m_index] = result;
        }
    }
    if (onCalcFields)
        onCalcFields(*this);
    row = swap.take();
}

// ---- open / close -------------------------------------------------------------

void Dataset::open()
{
    if (active())
        return;
    fire(beforeOpen, OpenHandlers);
    doOpen();
    m_state = State::Browse;
    m_insertRow = -1;
    m_modified = false;
    m_changed.assign(m_fields.size(), false);
    m_clientFilter = needsClientFilter();
    rebuildClientFilter();
    m_cur = visibleExists(0) ? 0 : -1;
    m_bof = true;
    m_eof = m_cur < 0;
    loadCurrent();
    if (notifying()) {
        emit stateChanged();
        emit rowsReset();
    }
    fire(afterOpen, OpenHandlers);
    scrolled();
}

void Dataset::close()
{
    if (!active())
        return;
    fire(beforeClose, OpenHandlers);
    if (inEditMode()) {
        m_insertRow = -1;
        m_state = State::Browse;
    }
    doClose();
    m_state = State::Inactive;
    m_buffer.clear();
    m_oldBuffer.clear();
    m_visible.clear();
    m_cur = -1;
    m_bof = m_eof = true;
    m_modified = false;
    if (notifying()) {
        emit stateChanged();
        emit rowsReset();
    }
    fire(afterClose, OpenHandlers);
}

// ---- visible rows -------------------------------------------------------------

int Dataset::visibleCount() const
{
    const int base = m_clientFilter ? int(m_visible.size()) : sourceCount();
    return base + (m_insertRow >= 0 ? 1 : 0);
}

bool Dataset::visibleExists(int row)
{
    if (row < 0 || !active())
        return false;
    if (m_insertRow >= 0) {
        if (row == m_insertRow)
            return true;
        if (row > m_insertRow)
            --row;
    }
    if (m_clientFilter)
        return row < int(m_visible.size());
    const int before = sourceCount();
    const bool ok = sourceFetchTo(row);
    const int after = sourceCount();
    if (after > before && notifying()) {
        const int shift = (m_insertRow >= 0 && m_insertRow <= before) ? 1 : 0;
        emit rowsAppended(before + shift, after - 1 + shift);
    }
    return ok;
}

int Dataset::sourceOf(int row) const
{
    if (m_insertRow >= 0) {
        if (row == m_insertRow)
            return -1;
        if (row > m_insertRow)
            --row;
    }
    if (m_clientFilter)
        return row >= 0 && row < int(m_visible.size()) ? m_visible[size_t(row)] : -1;
    return row;
}

int Dataset::visibleOf(int source) const
{
    if (source < 0)
        return -1;
    int row = source;
    if (m_clientFilter) {
        const auto it = std::lower_bound(m_visible.begin(), m_visible.end(), source);
        if (it == m_visible.end() || *it != source)
            return -1;
        row = int(it - m_visible.begin());
    }
    if (m_insertRow >= 0 && row >= m_insertRow)
        ++row;
    return row;
}

int Dataset::knownRowCount() const
{
    return active() ? visibleCount() : 0;
}

bool Dataset::canFetchMore() const
{
    return active() && !m_clientFilter && !sourceComplete();
}

void Dataset::fetchMore(int rows)
{
    if (!canFetchMore())
        return;
    const int target = sourceCount() + std::max(rows, 1) - 1;
    visibleExists(target + (m_insertRow >= 0 ? 1 : 0));
}

bool Dataset::needsClientFilter() const
{
    if (!m_filtered)
        return false;
    if (onFilterRecord)
        return true;
    return m_filter && !sqlFilter();
}

bool Dataset::clientAccepts(int source)
{
    BufferSwap swap(m_buffer, sourceRow(source));
    if (m_filter && !sqlFilter()) {
        const bool ok = m_filter->evaluate(
            [this](const QString &name) {
                Field *f = findFieldExact(name);
                if (!f)
                    throw DatasetError("Field '" + name + "' not found");
                return m_buffer.at(f->m_index);
            },
            m_filterOptions & FilterCaseInsensitive, !(m_filterOptions & FilterNoPartialCompare));
        if (!ok)
            return false;
    }
    if (onFilterRecord)
        return onFilterRecord(*this);
    return true;
}

void Dataset::rebuildClientFilter()
{
    m_visible.clear();
    if (!m_clientFilter)
        return;
    for (int s = 0; sourceFetchTo(s); ++s)
        if (clientAccepts(s))
            m_visible.push_back(s);
}

void Dataset::loadCurrent()
{
    if (m_cur < 0 || !active()) {
        m_buffer = blankRow();
        return;
    }
    const int s = sourceOf(m_cur);
    if (s < 0)
        return;   // the pending insert row lives in the buffer
    m_buffer = sourceRow(s);
}

void Dataset::scrolled()
{
    fire(afterScroll, ScrollHandlers);
    if (onDataChange && handlersOn(ScrollHandlers))
        onDataChange(*this, nullptr);
    if (notifying())
        emit currentRowChanged(m_cur);
}

void Dataset::notifyReset()
{
    if (notifying())
        emit rowsReset();
}

void Dataset::reopenRows()
{
    if (!active())
        return;
    {
        // The rows are read anew: views hear of it through the one reset
        // below, not through the appends that reading the first row makes
        // while they still hold positions in the old rows.
        ++m_controlsDisabled;
        struct Restore {
            decltype(m_controlsDisabled) &count;
            ~Restore() { --count; }
        } restore{m_controlsDisabled};
        m_clientFilter = needsClientFilter();
        rebuildClientFilter();
        m_cur = visibleExists(0) ? 0 : -1;
        m_bof = true;
        m_eof = m_cur < 0;
        loadCurrent();
    }
    notifyReset();
    scrolled();
}

// ---- moving -------------------------------------------------------------------

void Dataset::first()
{
    checkActive();
    checkBrowseMode();
    m_cur = visibleExists(0) ? 0 : -1;
    m_bof = true;
    m_eof = m_cur < 0;
    loadCurrent();
    scrolled();
}

void Dataset::last()
{
    checkActive();
    checkBrowseMode();
    if (!m_clientFilter) {
        const int before = sourceCount();
        while (sourceFetchTo(sourceCount())) {
        }
        if (sourceCount() > before && notifying())
            emit rowsAppended(before, sourceCount() - 1);
    }
    m_cur = visibleCount() - 1;
    m_eof = true;
    m_bof = m_cur < 0;
    loadCurrent();
    scrolled();
}

void Dataset::next()
{
    checkActive();
    checkBrowseMode();
    if (m_cur >= 0 && visibleExists(m_cur + 1)) {
        ++m_cur;
        m_bof = false;
        m_eof = false;
        loadCurrent();
        scrolled();
    } else {
        m_eof = true;
    }
}

void Dataset::prior()
{
    checkActive();
    checkBrowseMode();
    if (m_cur > 0) {
        --m_cur;
        m_bof = false;
        m_eof = false;
        loadCurrent();
        scrolled();
    } else {
        m_bof = true;
    }
}

int Dataset::moveBy(int distance)
{
    checkActive();
    checkBrowseMode();
    if (m_cur < 0 || distance == 0)
        return 0;
    int target = m_cur + distance;
    if (target < 0) {
        target = 0;
        m_bof = true;
    }
    while (target > m_cur && !visibleExists(target))
        --target;
    const int moved = target - m_cur;
    if (distance > 0 && moved < distance)
        m_eof = true;
    if (moved != 0) {
        m_cur = target;
        if (distance > 0)
            m_bof = false;
        else
            m_eof = false;
        loadCurrent();
        scrolled();
    }
    return moved;
}

void Dataset::setRow(int row)
{
    checkActive();
    checkBrowseMode();
    if (row < 0)
        row = 0;
    while (row > 0 && !visibleExists(row))
        --row;
    if (!visibleExists(row)) {
        m_cur = -1;
        m_bof = m_eof = true;
    } else {
        m_cur = row;
        m_bof = m_eof = false;
    }
    loadCurrent();
    scrolled();
}

bool Dataset::isEmpty()
{
    if (!active())
        return true;
    return m_insertRow < 0 && !visibleExists(0);
}

int Dataset::recordCount()
{
    if (!active())
        return 0;
    if (!m_clientFilter) {
        const int before = sourceCount();
        while (sourceFetchTo(sourceCount())) {
        }
        if (sourceCount() > before && notifying()) {
            const int shift = (m_insertRow >= 0 && m_insertRow <= before) ? 1 : 0;
            emit rowsAppended(before + shift, sourceCount() - 1 + shift);
        }
        return sourceCount();
    }
    return int(m_visible.size());
}

// ---- editing ------------------------------------------------------------------

void Dataset::checkBrowseMode()
{
    if (!inEditMode())
        return;
    if (m_modified)
        post();
    else
        cancel();
}

void Dataset::append()
{
    checkActive();
    if (!mayModify())
        throw DatasetError("Cannot modify a read-only dataset");
    checkBrowseMode();
    fire(beforeInsert, InsertHandlers);
    startInsert(true);
}

void Dataset::insert()
{
    checkActive();
    if (!mayModify())
        throw DatasetError("Cannot modify a read-only dataset");
    checkBrowseMode();
    fire(beforeInsert, InsertHandlers);
    startInsert(false);
}

void Dataset::startInsert(bool append)
{
    const int previous = m_cur;
    if (append) {
        recordCount();
        m_insertRow = visibleCount();
        m_insertHint = sourceCount();
    } else {
        m_insertRow = m_cur < 0 ? 0 : m_cur;
        const int s = m_cur < 0 ? -1 : sourceOf(m_cur);
        m_insertHint = s < 0 ? sourceCount() : s;
    }
    m_cur = m_insertRow;
    m_buffer = blankRow();
    m_changed.assign(m_fields.size(), false);
    m_changedBeforePost.clear();
    setByEdit(this, {});
    detail::ForgetRuleReads(*this);
    initNewRow(m_buffer);
    m_modified = false;
    m_bof = m_eof = false;
    setState(State::Insert);
    if (notifying())
        emit rowInserted(m_insertRow);
    try {
        if (onNewRecord && handlersOn(InsertHandlers))
            onNewRecord(*this);
    } catch (...) {
        const int row = m_insertRow;
        m_insertRow = -1;
        m_cur = previous;
        setState(State::Browse);
        loadCurrent();
        if (notifying())
            emit rowRemoved(row);
        throw;
    }
    if (hasComputedFields())
        computeFields(m_buffer);
    m_modified = false;
    fire(afterInsert, InsertHandlers);
    scrolled();
}

void Dataset::initNewRow(Row &)
{
}

void Dataset::edit()
{
    checkActive();
    if (inEditMode())
        return;
    if (m_cur < 0) {
        insert();
        return;
    }
    if (!mayModify())
        throw DatasetError("Cannot modify a read-only dataset");
    fire(beforeEdit, EditHandlers);
    m_oldBuffer = m_buffer;
    m_changed.assign(m_fields.size(), false);
    m_changedBeforePost.clear();
    detail::ForgetRuleReads(*this);
    m_modified = false;
    setState(State::Edit);
    fire(afterEdit, EditHandlers);
    // what afterEdit set is the program's stamp of the edit, not the user's
    setByEdit(this, m_changed);
}

void Dataset::runWithErrorHandler(const std::function<void()> &write,
                                  const std::function<ErrorAction(Dataset &, const DbError &)> &handler,
                                  unsigned group)
{
    for (;;) {
        try {
            write();
            return;
        } catch (const DbError &e) {
            if (!handler || !handlersOn(group))
                throw;
            switch (handler(*this, e)) {
            case ErrorAction::Retry:
                continue;
            case ErrorAction::Abort:
                throw Abort{};
            case ErrorAction::Fail:
                throw;
            }
        }
    }
}

void Dataset::post()
{
    if (!inEditMode())
        return;
    // (a post made inside beforePost, handlers off, is the same save: what
    // the outer beforePost set stays its stamp)
    if (handlersOn(PostHandlers) || m_changedBeforePost.empty()) {
        m_changedBeforePost = m_changed;
        const std::vector<bool> stamped = setByEdit(this);
        for (size_t i = 0; i < stamped.size() && i < m_changedBeforePost.size(); ++i)
            m_changedBeforePost[i] = m_changedBeforePost[i] && !stamped[i];
    }
    {
        // rows the save's own writes ask to be read again wait for its end
        struct Posting {
            Dataset &ds;
            explicit Posting(Dataset &d) : ds(d)
            {
                if (ds.m_posting++ == 0)
                    ds.m_rereadAfterPost.clear();
            }
            ~Posting() { --ds.m_posting; }
        } posting(*this);
        postWithHandlers();
    }
    if (m_posting == 0)
        rereadAfterPost();
}

void Dataset::postWithHandlers()
{
    fire(beforePost, PostHandlers);
    bool own = !m_postConnections.empty();
    for (const Database &c : m_postConnections)
        own = own && !detail::inTransaction(c);
    if (!own) {
        runWithErrorHandler([this] { doPost(); }, onPostError, PostHandlers);
        fire(afterPost, PostHandlers);
        return;
    }
    Transaction together(m_postConnections);
    runWithErrorHandler([this] { doPost(); }, onPostError, PostHandlers);
    try {
        fire(afterPost, PostHandlers);
        together.commit();
    } catch (...) {
        together.rollback();
        // nothing of the save holds: the record shows what is stored
        try {
            refresh();
        } catch (const DbError &) {
        }
        throw;
    }
}

void Dataset::rereadAfterPost()
{
    const auto asked = std::exchange(m_rereadAfterPost, {});
    if (!active() || inEditMode())
        return;   // a handler began another edit: it starts from what it read
    // What the save's handlers wrote into the saved record itself (a line's
    // taxes, a header's sums) by their own statements; the save succeeded,
    // and a failed read leaves the record as the save left it.
    try {
        for (const auto &[fields, values] : asked)
            rereadRows(fields, values);
        const int s = m_cur >= 0 ? sourceOf(m_cur) : -1;
        if (s >= 0 && sourceReread({s}))
            showReread({s});
    } catch (const DbError &) {
    }
}

void Dataset::rereadRows(const QString &fields, const QVariantList &values)
{
    if (!active())
        return;
    if (m_posting > 0) {
        m_rereadAfterPost.emplace_back(fields, values);
        return;
    }
    const QList<Field *> keys = fieldList(fields);
    if (keys.size() != values.size())
        throw DatasetError("Reading rows again needs one value per field");
    std::vector<int> which;
    for (int s = 0; s < sourceCount(); ++s) {
        if (!sourceRowRead(s))
            continue;
        const Row &row = sourceRow(s);
        bool match = true;
        for (int k = 0; k < keys.size() && match; ++k)
            match = sameValue(row.at(keys[k]->index()), values.at(k), false, false);
        if (match)
            which.push_back(s);
    }
    if (!which.empty() && sourceReread(which))
        showReread(which);
}

void Dataset::showReread(const std::vector<int> &sources)
{
    bool current = false;
    for (int s : sources) {
        const int r = visibleOf(s);
        if (r < 0)
            continue;
        if (r == m_cur && m_state == State::Browse) {
            m_buffer = sourceRow(s);
            current = true;
        } else if (r == m_cur && m_state == State::Edit) {
            // what the user typed stays, tested on what the user saw of it
            const Row &now = sourceRow(s);
            for (const auto &f : m_fields) {
                const int i = f->m_index;
                if (!f->isData() || m_changed[size_t(i)])
                    continue;
                m_buffer[i] = now.at(i);
                if (i < m_oldBuffer.size())
                    m_oldBuffer[i] = now.at(i);
            }
            if (hasComputedFields())
                computeFields(m_buffer);
            current = true;
        }
        if (notifying())
            emit rowChanged(r);
    }
    if (current && onDataChange && handlersOn(ScrollHandlers))
        onDataChange(*this, nullptr);
}

void Dataset::doPost()
{
    for (const auto &f : m_fields) {
        if (f->isData() && f->required() && !f->readOnly()) {
            const QVariant &v = m_buffer.at(f->m_index);
            // named as the user sees it: the field's caption ("Code"), its
            // column name when it has none
            if (v.isNull() || !v.isValid())
                raiseRequired(f->displayLabel());
        }
    }
    if (m_state == State::Insert) {
        const int oldRow = m_insertRow;
        const int pos = sourceInsert(m_buffer, m_insertHint);
        // the source row at pos is new: rows after it moved down by one
        if (m_clientFilter) {
            for (int &s : m_visible)
                if (s >= pos)
                    ++s;
        }
        m_insertRow = -1;
        setState(State::Browse);
        if (m_clientFilter && clientAccepts(pos))
            m_visible.insert(std::lower_bound(m_visible.begin(), m_visible.end(), pos), pos);
        const int row = visibleOf(pos);
        if (row >= 0) {
            m_cur = row;
            if (notifying())
                emit rowMoved(oldRow, row);
        } else {
            if (notifying())
                emit rowRemoved(oldRow);
            m_cur = std::min(oldRow, visibleCount() - 1);
        }
    } else {
        const int src = sourceOf(m_cur);
        bool any = false;
        for (size_t i = 0; i < m_changed.size(); ++i)
            any = any || (m_changed[i] && m_fields[i]->isData());
        if (any) {
            const int oldRow = m_cur;
            int pos = src;
            try {
                pos = sourceUpdate(src, m_buffer, m_changed);
            } catch (const RecordChanged &) {
                // the edit stays, shown over the row as it is now
                if (hasComputedFields())
                    computeFields(m_buffer);
                if (notifying())
                    emit rowChanged(m_cur);
                if (onDataChange && handlersOn(ScrollHandlers))
                    onDataChange(*this, nullptr);
                throw;
            }
            if (pos != src) {
                if (m_clientFilter) {
                    // the row moved from src to pos within the source order
                    std::vector<int> moved;
                    for (int s : m_visible) {
                        if (s == src)
                            continue;
                        int t = s;
                        if (src < pos && s > src && s <= pos)
                            --t;
                        else if (pos < src && s >= pos && s < src)
                            ++t;
                        moved.push_back(t);
                    }
                    moved.push_back(pos);
                    std::sort(moved.begin(), moved.end());
                    m_visible = moved;
                }
                setState(State::Browse);
                m_cur = visibleOf(pos);
                if (notifying())
                    emit rowMoved(oldRow, m_cur);
            } else {
                setState(State::Browse);
                if (notifying())
                    emit rowChanged(m_cur);
            }
        } else {
            setState(State::Browse);
        }
    }
    m_modified = false;
    m_changed.assign(m_fields.size(), false);
    m_oldBuffer.clear();
    m_eof = m_bof = false;
    loadCurrent();
    if (notifying())
        emit currentRowChanged(m_cur);
}

void Dataset::cancel()
{
    if (!inEditMode())
        return;
    fire(beforeCancel, CancelHandlers);
    const bool wasInsert = m_state == State::Insert;
    if (wasInsert) {
        const int row = m_insertRow;
        m_insertRow = -1;
        setState(State::Browse);
        if (notifying())
            emit rowRemoved(row);
        m_cur = std::min(row, visibleCount() - 1);
        if (m_cur < 0 && visibleExists(0))
            m_cur = 0;
    } else {
        setState(State::Browse);
        if (notifying())
            emit rowChanged(m_cur);
    }
    m_modified = false;
    m_changed.assign(m_fields.size(), false);
    m_oldBuffer.clear();
    m_bof = m_eof = m_cur < 0;
    loadCurrent();
    fire(afterCancel, CancelHandlers);
    if (wasInsert)
        scrolled();
    else if (onDataChange && handlersOn(ScrollHandlers))
        onDataChange(*this, nullptr);
}

void Dataset::remove()
{
    checkActive();
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_cur < 0)
        throw DatasetError("Cannot perform this operation on an empty dataset");
    if (!mayModify())
        throw DatasetError("Cannot modify a read-only dataset");
    fire(beforeDelete, DeleteHandlers);
    const int row = m_cur;
    const int src = sourceOf(row);
    runWithErrorHandler([this, src] { sourceDelete(src); }, onDeleteError, DeleteHandlers);
    if (m_clientFilter) {
        std::vector<int> kept;
        for (int s : m_visible)
            if (s != src)
                kept.push_back(s > src ? s - 1 : s);
        m_visible = kept;
    }
    setState(State::Browse);
    m_modified = false;
    if (notifying())
        emit rowRemoved(row);
    if (visibleExists(row))
        m_cur = row;
    else
        m_cur = visibleCount() - 1;
    m_bof = m_cur <= 0;
    m_eof = m_cur < 0;
    loadCurrent();
    fire(afterDelete, DeleteHandlers);
    scrolled();
}

void Dataset::refresh()
{
    checkActive();
    checkBrowseMode();
    const Bookmark mark = bookmark();
    const int oldRow = m_cur;
    sourceRefresh();
    m_clientFilter = needsClientFilter();
    rebuildClientFilter();
    int row = -1;
    if (!mark.isNull()) {
        const int s = mark.key.isEmpty() ? mark.row : sourceFind(mark.key);
        row = visibleOf(s);
        // A keyless bookmark is a row number; the refreshed rows may stop
        // before it.
        if (!visibleExists(row))
            row = -1;
    }
    if (row < 0) {
        row = oldRow;
        while (row > 0 && !visibleExists(row))
            --row;
        if (!visibleExists(row))
            row = -1;
    }
    m_cur = row;
    m_bof = m_eof = m_cur < 0;
    loadCurrent();
    notifyReset();
    if (notifying())
        emit currentRowChanged(m_cur);
    if (onDataChange && handlersOn(ScrollHandlers))
        onDataChange(*this, nullptr);
}

void Dataset::fieldChanged(Field &field)
{
    if (hasComputedFields())
        computeFields(m_buffer);
    if (notifying())
        emit rowChanged(m_cur);
    if (onDataChange && handlersOn(ScrollHandlers))
        onDataChange(*this, &field);
}

// ---- default source behaviour -------------------------------------------------

int Dataset::sourceInsert(Row &, int)
{
    throw DatasetError("Cannot modify a read-only dataset");
}

int Dataset::sourceUpdate(int, Row &, const std::vector<bool> &)
{
    throw DatasetError("Cannot modify a read-only dataset");
}

void Dataset::sourceDelete(int)
{
    throw DatasetError("Cannot modify a read-only dataset");
}

QVariantList Dataset::sourceKey(int)
{
    return {};
}

int Dataset::sourceFind(const QVariantList &)
{
    return -1;
}

std::optional<int> Dataset::sourceLocate(const QStringList &, const QVariantList &, LocateOptions)
{
    return std::nullopt;
}

// ---- searching ----------------------------------------------------------------

bool Dataset::sameValue(const QVariant &a, const QVariant &b, bool caseInsensitive, bool partial)
{
    const bool an = a.isNull() || !a.isValid();
    const bool bn = b.isNull() || !b.isValid() || (b.typeId() == QMetaType::QString && b.toString().isEmpty());
    if (an || bn)
        return an && bn;
    if (partial && a.typeId() == QMetaType::QString) {
        return rtrimmed(a.toString()).startsWith(b.toString(), caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
    }
    bool comparable = false;
    return compareValues(a, b, caseInsensitive, &comparable) == 0 && comparable;
}

bool Dataset::locate(const QString &fields, const QVariantList &values, LocateOptions options)
{
    checkActive();
    checkBrowseMode();
    const QList<Field *> list = fieldList(fields);
    if (list.size() != values.size())
        throw DatasetError("Locate needs one value per field");
    QStringList names;
    for (Field *f : list)
        names << f->name();
    int found = -1;
    if (!m_clientFilter) {
        if (const std::optional<int> src = sourceLocate(names, values, options)) {
            if (*src < 0)
                return false;
            found = visibleOf(*src);
            if (found < 0)
                return false;
        }
    }
    if (found < 0) {
        const bool ci = options & CaseInsensitive;
        const bool partial = options & PartialKey;
        for (int row = 0; visibleExists(row); ++row) {
            if (row == m_insertRow)
                continue;
            const Row &r = sourceRow(sourceOf(row));
            bool match = true;
            for (int i = 0; i < list.size() && match; ++i)
                match = sameValue(r.at(list[i]->index()), values[i], ci, partial);
            if (match) {
                found = row;
                break;
            }
        }
    }
    if (found < 0)
        return false;
    m_cur = found;
    m_bof = m_eof = false;
    loadCurrent();
    scrolled();
    return true;
}

QVariant Dataset::lookup(const QString &keyFields, const QVariantList &values, const QString &resultFields)
{
    checkActive();
    const QList<Field *> keys = fieldList(keyFields);
    const QList<Field *> results = fieldList(resultFields);
    if (keys.size() != values.size())
        throw DatasetError("Lookup needs one value per key field");
    for (int row = 0; visibleExists(row); ++row) {
        if (row == m_insertRow)
            continue;
        const Row &r = sourceRow(sourceOf(row));
        bool match = true;
        for (int i = 0; i < keys.size() && match; ++i)
            match = sameValue(r.at(keys[i]->index()), values[i], false, false);
        if (match) {
            if (results.size() == 1)
                return r.at(results.front()->index());
            QVariantList out;
            for (Field *f : results)
                out << r.at(f->index());
            return out;
        }
    }
    return QVariant();
}

// ---- bookmarks ----------------------------------------------------------------

Bookmark Dataset::bookmark()
{
    if (!active() || m_cur < 0)
        return {};
    const int s = sourceOf(m_cur);
    if (s < 0)
        return {};
    return Bookmark{sourceKey(s), s};
}

bool Dataset::bookmarkValid(const Bookmark &bookmark)
{
    if (!active() || bookmark.isNull())
        return false;
    const int s = bookmark.key.isEmpty() ? bookmark.row : sourceFind(bookmark.key);
    if (s < 0)
        return false;
    if (bookmark.key.isEmpty() && !sourceFetchTo(s))
        return false;
    return visibleOf(s) >= 0;
}

void Dataset::gotoBookmark(const Bookmark &bookmark)
{
    checkActive();
    checkBrowseMode();
    if (!bookmarkValid(bookmark))
        throw DatasetError("Record not found");
    const int s = bookmark.key.isEmpty() ? bookmark.row : sourceFind(bookmark.key);
    m_cur = visibleOf(s);
    m_bof = m_eof = false;
    loadCurrent();
    scrolled();
}

// ---- filter -------------------------------------------------------------------

const Filter *Dataset::sqlFilter() const
{
    if (!m_filtered || !m_filter || !sqlCanFilter(*m_filter))
        return nullptr;
    return m_filter.get();
}

bool Dataset::sqlCanFilter(const Filter &) const
{
    return false;
}

void Dataset::applyFilter()
{
    if (!active())
        return;
    checkBrowseMode();
    sourceFilterChanged();
    reopenRows();
}

void Dataset::setFilter(const QString &expression)
{
    std::unique_ptr<Filter> parsed;
    if (!expression.trimmed().isEmpty())
        parsed = std::make_unique<Filter>(expression);
    m_filterText = expression;
    m_filter = std::move(parsed);
    if (m_filtered)
        applyFilter();
}

void Dataset::setFiltered(bool filtered)
{
    if (m_filtered == filtered)
        return;
    m_filtered = filtered;
    applyFilter();
}

void Dataset::setFilterOptions(FilterOptions options)
{
    if (m_filterOptions == options)
        return;
    m_filterOptions = options;
    if (m_filtered)
        applyFilter();
}

// ---- grids --------------------------------------------------------------------

QVariant Dataset::rowValue(int row, int fieldIndex)
{
    if (!active() || fieldIndex < 0 || fieldIndex >= fieldCount())
        return QVariant();
    if (row == m_cur || row == m_insertRow)
        return m_buffer.value(fieldIndex);
    const int s = sourceOf(row);
    if (s < 0 || (!m_clientFilter && s >= sourceCount()))
        return QVariant();
    return sourceRow(s).value(fieldIndex);
}

QString Dataset::rowDisplayText(int row, int fieldIndex)
{
    if (!active() || fieldIndex < 0 || fieldIndex >= fieldCount())
        return QString();
    Field &f = field(fieldIndex);
    if (row == m_cur || row == m_insertRow)
        return f.displayText();
    const int s = sourceOf(row);
    if (s < 0 || (!m_clientFilter && s >= sourceCount()))
        return QString();
    if (!f.onGetText)
        return f.format(sourceRow(s).value(fieldIndex), true);
    BufferSwap swap(m_buffer, sourceRow(s));
    return f.displayText();
}

// ---- guards -------------------------------------------------------------------

DisableHandlers::DisableHandlers(Dataset &dataset, unsigned groups)
    : m_dataset(dataset), m_previous(dataset.m_disabledGroups)
{
    m_dataset.m_disabledGroups |= groups;
}

DisableHandlers::~DisableHandlers()
{
    m_dataset.m_disabledGroups = m_previous;
}

DisableControls::DisableControls(Dataset &dataset) : m_dataset(dataset)
{
    ++m_dataset.m_controlsDisabled;
}

DisableControls::~DisableControls()
{
    if (--m_dataset.m_controlsDisabled == 0) {
        emit m_dataset.stateChanged();
        emit m_dataset.rowsReset();
        emit m_dataset.currentRowChanged(m_dataset.m_cur);
    }
}

} // namespace db
