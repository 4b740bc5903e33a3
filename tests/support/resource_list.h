// Which resources a loaded module holds, as the Windows resource API lists them.
#pragma once

#include <windows.h>

#include <set>

namespace gauge_test {

namespace detail {
inline BOOL CALLBACK addName(HMODULE, LPCSTR, LPSTR name, LONG_PTR ids) {
    reinterpret_cast<std::set<int>*>(ids)->insert(IS_INTRESOURCE(name) ? int(LOWORD(name)) : -1);
    return TRUE;
}
inline BOOL CALLBACK addLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR languages) {
    reinterpret_cast<std::set<WORD>*>(languages)->insert(language);
    return TRUE;
}
}  // namespace detail

// The ids filed under `type`; a resource named by a string shows as -1.
inline std::set<int> resourceIds(HMODULE module, LPCSTR type) {
    std::set<int> ids;
    EnumResourceNamesA(module, type, detail::addName, reinterpret_cast<LONG_PTR>(&ids));
    return ids;
}

// The languages under which resource `id` of `type` is filed.
inline std::set<WORD> resourceLanguages(HMODULE module, LPCSTR type, int id) {
    std::set<WORD> languages;
    EnumResourceLanguagesA(module, type, MAKEINTRESOURCEA(id), detail::addLanguage, reinterpret_cast<LONG_PTR>(&languages));
    return languages;
}

}  // namespace gauge_test
