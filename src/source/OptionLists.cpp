#include "source/OptionLists.h"

#include "shell/AppState.h"
#include "shell/Options.h"
#include "source/ColumnMapping.h"
#include "source/FieldCatalogue.h"
#include "source/WorkingTable.h"

using namespace Qt::Literals::StringLiterals;

namespace OptionLists {

namespace {

void fill(Selector& s, std::initializer_list<const char16_t*> texts) {
    s.clear();
    int i = 0;
    for (const char16_t* t : texts)
        s.add(QString::fromUtf16(t), QString::number(i++));
}

void select(Selector& s, const QString& stored, int fallback) {
    if (!s.selectValue(stored))
        s.current = fallback < s.entries.size() ? fallback : -1;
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

void fillDateFormat(Selector& s) {
    fill(s, {u"dd.mm.yyyy", u"dd-mm-yyyy", u"yyyy.mm.dd", u"yyyy-mm-dd"});
}

void fillPhotoMode(Selector& s) {
    fill(s, {u"Фото в ячейке", u"Полный путь к файлу фото", u"Условный путь, имя фото",
             u"Заданный путь, таб. номер", u"Заданный путь, имя фото", u"Строка Base64", u"URL"});
}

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

    fillSaveFotoFormat(o.SaveFotoFormat);
    select(o.SaveFotoFormat, st.stored.SaveFotoFormat, 0);
    fillKeyFormat(o.key1Format);
    select(o.key1Format, st.stored.key1Format, 0);
    fillKeyFormat(o.key2Format);
    select(o.key2Format, st.stored.key2Format, 0);
    fillDateFormat(o.DateFormat);
    select(o.DateFormat, st.stored.DateFormat, 0);
    fillPhotoMode(o.ConditionalFotoRules);
    select(o.ConditionalFotoRules, st.stored.ConditionalFotoRules, 1);

    catalogue.reset();

    st.PhotoContentIndex.clear();
    if (src.photoContents)
        for (const PhotoContentItem& p : src.photoContents())
            st.PhotoContentIndex.add(QString::number(catalogue.add(p.name)), p.number);

    st.AddFieldIndex.clear();
    o.FieldTermination.clear();
    for (const AdditionalFieldItem& f : fields) {
        if (f.type != u"0"_s)
            continue;
        st.AddFieldIndex.add(QString::number(catalogue.add(f.name)), f.id);
        o.FieldTermination.add(f.name, f.id);
        if (f.id == st.stored.FieldTermination)
            o.FieldTermination.current = int(o.FieldTermination.entries.size()) - 1;
    }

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
    o.ParentGr.selectValue(st.stored.ParentGr);
    if (st.stored.ParentGr == u"0"_s || st.stored.ParentGr == u"1"_s)
        st.stored.ParentGr.clear();
    else if (st.stored.ParentGr.isEmpty() && (previous == u"0"_s || previous == u"1"_s))
        o.ParentGr.selectValue(previous);
}

} // namespace OptionLists
