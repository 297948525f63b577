/*
 * Fills the option selectors and puts a selection back after each refill, taken from what was
 * selected before or from the stored settings. rebuild() runs in a fixed order: the constant
 * lists, then the catalogue with the database's photo contents and text fields, then the table
 * width and mapping row, which need the finished catalogue, and the group list last. Old
 * selections are read before a selector is cleared.
 */
#include "source/OptionLists.h"

#include "shell/AppState.h"
#include "shell/Ids.h"
#include "shell/Options.h"
#include "source/ColumnMapping.h"
#include "source/FieldCatalogue.h"
#include "source/WorkingTable.h"

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace OptionLists {

namespace {

// An entry's value is its position as text, so the order of the texts is part of the settings
// format: a text added in the middle would change what stored values mean.
void fill(Selector& s, std::initializer_list<const char16_t*> texts) {
    s.clear();
    int i = 0;
    for (const char16_t* t : texts)
        s.add(QString::fromUtf16(t), QString::number(i++));
}

// A stored value that matches no entry gives way to index `fallback`, or to -1 (nothing selected)
// when the list is too short for it.
void select(Selector& s, const QString& stored, int fallback) {
    if (!s.selectValue(stored))
        s.current = fallback < s.entries.size() ? fallback : -1;
}

// Refills `s`; the entry selected before the rebuild stays selected while it still exists,
// else the stored value is restored as at the first build.
void refill(Selector& s, void (*fill)(Selector&), const QString& stored, int fallback) {
    const bool had = s.current >= 0 && s.current < s.entries.size();
    const QString before = s.value();
    fill(s);
    if (!had || !s.selectValue(before))
        select(s, stored, fallback);
}

} // namespace

void fillSaveFotoFormat(Selector& s) {
    fill(s, {u"ФИО", u"Табельный", u"ID сотрудника", u"ФИ", u"Ключ 1", u"ФИО [Таб.]"});
}

void fillKeyFormat(Selector& s) {
    fill(s, {u"Не задан", u"Hex", u"Bolid", u"Honeywell IQ", u"Hid 3B -> 5B", u"FC/Nuber", u"TSS",
             u"TSS_invert", u"Hex invert", u"Key + Site DEC", u"FC,Nuber", u"[FC.Nuber]", u"HEX00",
             u"FC.Nuber", u"Рубеж"});
}

// A stored "2" selects yyyy.mm.dd, the third text.
void fillDateFormat(Selector& s) {
    fill(s, {u"dd.mm.yyyy", u"dd-mm-yyyy", u"yyyy.mm.dd", u"yyyy-mm-dd"});
}

void fillPhotoMode(Selector& s) {
    fill(s, {u"Фото в ячейке", u"Полный путь к файлу фото", u"Условный путь, имя фото",
             u"Заданный путь, таб. номер", u"Заданный путь, имя фото", u"Строка Base64", u"URL"});
}

// Positions in the list of fillPhotoMode(): 0, 5, 6 and the -1 of no selection fall outside the
// range.
bool photoModeUsesMask(const Selector& m) {
    return m.current >= 1 && m.current <= 4;
}
bool photoModeUsesFolder(const Selector& m) {
    return m.current == 3 || m.current == 4;
}

void rebuild(Options& o, AppState& st, FieldCatalogue& catalogue, WorkingTable& table,
             const CatalogueSource& src, bool fileLoaded) {
    const QList<AdditionalFieldItem> fields =
        src.additionalFields ? src.additionalFields() : QList<AdditionalFieldItem>{};

    refill(o.SaveFotoFormat, fillSaveFotoFormat, st.stored.SaveFotoFormat, 0);
    refill(o.key1Format, fillKeyFormat, st.stored.key1Format, 0);
    refill(o.key2Format, fillKeyFormat, st.stored.key2Format, 0);
    refill(o.DateFormat, fillDateFormat, st.stored.DateFormat, 0);
    refill(o.ConditionalFotoRules, fillPhotoMode, st.stored.ConditionalFotoRules, 1);

    catalogue.reset();

    st.PhotoContentIndex.clear();
    if (src.photoContents)
        for (const PhotoContentItem& p : src.photoContents())
            st.PhotoContentIndex.add(QString::number(catalogue.add(p.name)), p.number);

    st.AddFieldIndex.clear();
    // The optional keeps "nothing was selected" apart from a selected entry whose value is empty.
    const std::optional<QString> fieldBefore =
        o.FieldTermination.current >= 0 ? std::optional(o.FieldTermination.value()) : std::nullopt;
    o.FieldTermination.clear();
    for (const AdditionalFieldItem& f : fields) {
        if (f.type != u"0"_s)
            continue;
        st.AddFieldIndex.add(QString::number(catalogue.add(f.name)), f.id);
        o.FieldTermination.add(f.name, f.id);
        // A blank stored id is ruled out before the comparison; a match selects the entry just
        // added, hence the last index.
        if (!st.stored.FieldTermination.trimmed().isEmpty() &&
            Ids::same(f.id, st.stored.FieldTermination))
            o.FieldTermination.current = int(o.FieldTermination.entries.size()) - 1;
    }
    // Runs after the loop so that the earlier selection takes precedence over the stored one.
    if (fieldBefore)
        o.FieldTermination.selectValue(*fieldBefore);

    // A loaded file keeps its own width.
    if (!fileLoaded)
        table.setColumnCount(catalogue.count() - 1);
    ColumnMapping::restore(table, catalogue, st.ComboInd, ColumnMapping::BeyondCatalogue::Empty);

    // A fixed entry chosen from the stored "0"/"1" has cleared ParentGr; it must survive
    // the rebuild after connecting, or an unattended run loses "-- Создать новую --".
    const QString previous = o.ParentGr.value();
    o.ParentGr.clear();
    o.ParentGr.add(u"-- Не назначенна --"_s, u"0"_s);
    o.ParentGr.add(u"-- Создать новую --"_s, u"1"_s);
    if (src.rootGroups)
        for (const GroupItem& g : src.rootGroups())
            o.ParentGr.add(g.name, g.id);
    // A group id typed into the settings file may lack the braces or use lower case.
    if (!o.ParentGr.selectValue(st.stored.ParentGr))
        o.ParentGr.selectId(st.stored.ParentGr);
    // With "1" stored, the first rebuild selects the second entry and empties the setting; the
    // next one finds "1" in `previous` instead. A real group id stays stored.
    if (st.stored.ParentGr == u"0"_s || st.stored.ParentGr == u"1"_s)
        st.stored.ParentGr.clear();
    // The operator's choice, made since the last rebuild, wins while its group still exists.
    if (!previous.isEmpty())
        o.ParentGr.selectValue(previous);
}

} // namespace OptionLists
