#include "recent.h"
#include "../module/host.h"
#include "../module/globals.h"
#include "../common/debug.h"
#include "../common/numbers.h"
#include <string.h>

GotoEntry* __g_Glistv[GOTO_LIST_MAX];
int        __g_Glistc;
GotoEntry* __g_Thisgoto;

static const char SECTION[] = "Positions";

// When an entry could not be allocated, reading stopped at this index and the stored values from it
// on are not in the list; the write-back carries them over so that they are not lost. -1: complete.
static int __m_read_cut_at = -1;
static char __m_unread[GOTO_LIST_MAX][TEXT_CHARS];

int __x_goto_entry_equal(const GotoEntry* a, const GotoEntry* b)
{
    if (!a || !b) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return kiv_position_entries_equal(a, b);
}

int __x_goto_parse_mru_entry(const char* text, GotoEntry* entry)
{
    if (!text || !entry) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    memset(entry, 0, sizeof *entry);
    float numbers[4];
    if (!kiv_scan_position_value(text, numbers))
        return 0;
    __x_dbg("TQZ304I MRU PARSE LAT(%f) LON(%f) ALT(%.2f) HDG(%.2f)\n", numbers[0], numbers[1], numbers[2], numbers[3]);
    return kiv_fill_position_entry(entry, numbers, host_field<uint16_t>(HOST_UNITS_SETTING));
}

// Reads the stored value of Position.<index> into a TEXT_CHARS buffer; 0 when the key is missing.
static int read_stored(int index, char* value)
{
    char key[32];
    kiv_format(key, sizeof key, "Position.%d", index);
    GetPrivateProfileStringA(SECTION, key, "-1", value, TEXT_CHARS, __g_config_file);
    return strcmp(value, "-1") != 0;
}

int __x_goto_read_mru(void)
{
    __m_read_cut_at = -1;
    for (int index = 0; index < GOTO_LIST_MAX; ++index) {
        char value[TEXT_CHARS];
        if (!read_stored(index, value))
            break;
        __x_dbg("TQZ300I MRU READ  INDEX(%d) VALUE(%s)\n", index, value);
        GotoEntry* entry = (GotoEntry*)__x_alloc(sizeof(GotoEntry));
        if (!entry) {
            __x_dbg("TQZ301E GTE ALLOC FAILED, RC(%X)\n", (unsigned)GetLastError());
            __m_read_cut_at = index;
            return 0;
        }
        if (!__x_goto_parse_mru_entry(value, entry)) {
            __x_dbg("TQZ302E MRU PARSE FAILED, RC(%X)\n", (unsigned)GetLastError());
            __x_free(entry);
            continue;
        }
        int duplicate = -1;
        for (int i = 0; i < __g_Glistc && duplicate < 0; ++i)
            if (__x_goto_entry_equal(entry, __g_Glistv[i]))
                duplicate = i;
        if (duplicate >= 0) {
            __x_dbg("TQZ303E MRU SKIPPING DUPLICATE ENTRY(%d), DUPE(%d)\n", index, duplicate);
            __x_free(entry);
            continue;
        }
        __g_Glistv[__g_Glistc++] = entry;
    }
    return 1;
}

// The write-back gathers the section's pairs and stores them with one profile write: the file is
// then rewritten once, not once per key (129 rewrites for a full list).
static char __m_section[(2 * GOTO_LIST_MAX + 1) * (16 + TEXT_CHARS) + 1];
static size_t __m_section_used;
static int __m_batch;

// Stores Position.<index> (written to the file at once, or gathered while a write-back runs).
static void store_pair(int index, const char* value)
{
    char key[32];
    kiv_format(key, sizeof key, "Position.%d", index);
    __x_dbg("TQZ305I MRU WRITE INDEX(%d) VALUE(%s)\n", index, value);
    if (!__m_batch) {
        WritePrivateProfileStringA(SECTION, key, value, __g_config_file);
        return;
    }
    int n = kiv_format(__m_section + __m_section_used, sizeof __m_section - __m_section_used - 1, "%s=%s", key, value);
    if (n > 0 && __m_section_used + (size_t)n + 2 <= sizeof __m_section) {
        __m_section_used += (size_t)n + 1;
        __m_section[__m_section_used] = 0;
    }
}

int __x_goto_write_mru_entry(int index, const GotoEntry* entry)
{
    if (!entry) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    char value[TEXT_CHARS];
    kiv_format(value, sizeof value, "%f,%f,%.2f,%.2f", entry->lat, entry->lon, entry->alt, entry->hdg);
    store_pair(index, value);
    return 1;
}

int __x_goto_cleanup(HWND)
{
    int unread = 0;
    if (__m_read_cut_at >= 0) {
        for (int index = __m_read_cut_at; index < GOTO_LIST_MAX && read_stored(index, __m_unread[unread]); ++index)
            ++unread;
        __m_read_cut_at = -1;
    }
    __m_batch = 1;
    __m_section_used = 0;
    __m_section[0] = __m_section[1] = 0;
    int next = 0;
    if (__g_Thisgoto) {
        for (int i = 0; i < __g_Glistc; ++i)
            if (__x_goto_entry_equal(__g_Glistv[i], __g_Thisgoto))
                __g_Glistv[i]->skip = 1;
        __x_goto_write_mru_entry(next++, __g_Thisgoto);
        __x_free(__g_Thisgoto);
        __g_Thisgoto = 0;
    }
    for (int i = 0; i < __g_Glistc; ++i) {
        if (__g_Glistv[i]->skip == 0)
            __x_goto_write_mru_entry(next++, __g_Glistv[i]);
        __x_free(__g_Glistv[i]);
        __g_Glistv[i] = 0;
    }
    __g_Glistc = 0;
    for (int i = 0; i < unread; ++i)
        store_pair(next++, __m_unread[i]);
    __m_batch = 0;
    // The section is replaced whole; with nothing to store it is deleted.
    WritePrivateProfileSectionA(SECTION, next ? __m_section : NULL, __g_config_file);
    WritePrivateProfileStringA(NULL, NULL, NULL, __g_config_file);
    return 1;
}
