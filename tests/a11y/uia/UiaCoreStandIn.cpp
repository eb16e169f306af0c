// A stand-in for the system's UI Automation core, "UIAutomationCore.dll", for reading
// what a screen reader on Windows is offered. Qt's windows platform loads the core by
// name and hands it its providers and events; this stand-in says that clients listen,
// and on every event asks the element, on the thread that raised it, what a screen
// reader asks: control type, name, help text, value, the text pattern's document and the
// line at the caret, selection and grid position, and the element it lies in. Each
// event becomes one UTF-8 line in the file named by KELVARO_UIA_LOG:
//
//   focus | DataItem "Müller, Hans" | in Table "Ergebnisse" | selected | row 0 column 0
//
// Placed in a private Wine prefix's system folder and preferred over Wine's own
// (WINEDLLOVERRIDES=uiautomationcore=n). Qt raises events only after a client asked for
// a window's tree (WM_GETOBJECT with UiaRootObjectId; see uia-ask).
#include <windows.h>

#include <initguid.h>
#include <oleauto.h>

#include <QtGui/private/uiatypes_p.h>

#include <QtGui/private/uiacontroltypeids_p.h>
#include <QtGui/private/uiaeventids_p.h>
#include <QtGui/private/uiapatternids_p.h>
#include <QtGui/private/uiapropertyids_p.h>
#include <QtGui/private/uiaserverinterfaces_p.h>

#include <mutex>
#include <string>

namespace {

// A COM pointer that releases what it holds.
template <typename T> class TComPtr {
public:
    TComPtr() = default;
    ~TComPtr() { Reset(); }
    // Copying is ruled out because two holders of one pointer would both call Release for a single
    // reference.
    TComPtr(const TComPtr&) = delete;
    TComPtr& operator=(const TComPtr&) = delete;
    T* operator->() const { return FPointer; }
    T* Get() const { return FPointer; }
    explicit operator bool() const { return FPointer != nullptr; }
    // Gives a COM call the address to write its result to. The old pointer is released first, so
    // an object can be used for several calls in turn. What the call writes already carries a
    // reference for the caller, so no AddRef follows here.
    T** Out() {
        Reset();
        return &FPointer;
    }
    void Reset() {
        if (FPointer)
            FPointer->Release();
        FPointer = nullptr;
    }

private:
    T* FPointer = nullptr;
};

// Owns a string returned through a BSTR out parameter. SysFreeString accepts null, so neither the
// destructor nor Out has to check for an empty holder.
class TBstr {
public:
    TBstr() = default;
    ~TBstr() { SysFreeString(FString); }
    TBstr(const TBstr&) = delete;
    TBstr& operator=(const TBstr&) = delete;
    BSTR* Out() {
        SysFreeString(FString);
        // Cleared before the address goes out: if the call fails without writing, the destructor
        // would otherwise free the old string a second time.
        FString = nullptr;
        return &FString;
    }
    std::wstring Text() const {
        // A null BSTR is a valid empty string. The length comes from SysStringLen and not from a
        // terminator, because a BSTR may hold null characters within its text.
        return FString ? std::wstring(FString, SysStringLen(FString)) : L"";
    }

private:
    BSTR FString = nullptr;
};

// Owns a VARIANT and whatever its type tag says it holds. VariantClear reads that tag, so the
// value has to be initialised in the constructor before Out or the destructor may clear it.
class TVariant {
public:
    TVariant() { VariantInit(&FValue); }
    ~TVariant() { VariantClear(&FValue); }
    TVariant(const TVariant&) = delete;
    TVariant& operator=(const TVariant&) = delete;
    VARIANT* Out() {
        VariantClear(&FValue);
        return &FValue;
    }
    const VARIANT& Value() const { return FValue; }

private:
    VARIANT FValue;
};

// Converts in two passes: the first call measures, the second fills the string. The length is
// passed explicitly, so no terminating null ends up in the result: the 6 units of "Müller" become
// 7 bytes. For empty text both calls return 0 and the result is empty.
std::string Utf8(const std::wstring& AText) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, AText.data(), static_cast<int>(AText.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string text(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, AText.data(), static_cast<int>(AText.size()), text.data(), size,
                        nullptr, nullptr);
    return text;
}

// A text as a log field: quoted, line ends shown as \n, long texts cut.
std::string Quoted(std::wstring AText) {
    constexpr std::size_t Longest = 200;
    // The limit counts UTF-16 units before line ends are rewritten. A text of 200 units stays
    // whole and unmarked; one of 201 loses its last unit and gets the ellipsis.
    const bool cut = AText.size() > Longest;
    if (cut)
        AText.resize(Longest);
    std::wstring shown;
    // Dropping \r and spelling out \n turns both Windows and Unix line ends into the same two
    // characters and keeps an event on a single log line.
    for (wchar_t c : AText) {
        if (c == L'\r')
            continue;
        if (c == L'\n')
            shown += L"\\n";
        else
            shown += c;
    }
    return '"' + Utf8(shown) + (cut ? "…\"" : "\"");
}

// The tag vt tells which member of the union may be read. A type without a case of its own is
// logged by its tag number, so the line still shows that a value came.
std::string VariantText(const VARIANT& AValue) {
    switch (AValue.vt) {
    case VT_BSTR:
        return Quoted(AValue.bstrVal ? std::wstring(AValue.bstrVal, SysStringLen(AValue.bstrVal))
                                     : std::wstring());
    case VT_I4:
        return std::to_string(AValue.lVal);
    case VT_BOOL:
        // VARIANT_TRUE is -1, so the test is for non-zero and not for 1.
        return AValue.boolVal ? "true" : "false";
    case VT_R8:
        return std::to_string(AValue.dblVal);
    case VT_EMPTY:
        return "(empty)";
    default:
        return "(type " + std::to_string(AValue.vt) + ")";
    }
}

// The table follows the numeric order of the control type ids, beginning with the button's, so the
// distance from that id is the index: button id plus 4 gives "Edit". An entry put in out of order
// would rename those after it. Ids outside the table, on either side, get the fallback text.
const char* ControlTypeName(int AId) {
    static const char* const Names[] = {
        "Button",      "Calendar",    "CheckBox",  "ComboBox",     "Edit",     "Hyperlink",
        "Image",       "ListItem",    "List",      "Menu",         "MenuBar",  "MenuItem",
        "ProgressBar", "RadioButton", "ScrollBar", "Slider",       "Spinner",  "StatusBar",
        "Tab",         "TabItem",     "Text",      "ToolBar",      "ToolTip",  "Tree",
        "TreeItem",    "Custom",      "Group",     "Thumb",        "DataGrid", "DataItem",
        "Document",    "SplitButton", "Window",    "Pane",         "Header",   "HeaderItem",
        "Table",       "TitleBar",    "Separator", "SemanticZoom", "AppBar"};
    const int index = AId - UIA_ButtonControlTypeId;
    return index >= 0 && index < int(std::size(Names)) ? Names[index] : "(unknown type)";
}

// A failed call, a value of another type and a null string all come back as an empty string;
// callers cannot tell them apart.
std::wstring StringProperty(IRawElementProviderSimple* AElement, PROPERTYID AId) {
    TVariant value;
    if (FAILED(AElement->GetPropertyValue(AId, value.Out())) || value.Value().vt != VT_BSTR ||
        !value.Value().bstrVal)
        return {};
    return std::wstring(value.Value().bstrVal, SysStringLen(value.Value().bstrVal));
}

// "ControlType "name"".
std::string Identity(IRawElementProviderSimple* AElement) {
    // "(no type)" remains when the element gives no integer type at all, as opposed to "(unknown
    // type)" for an id that ControlTypeName does not list.
    TVariant type;
    std::string text = "(no type)";
    if (SUCCEEDED(AElement->GetPropertyValue(UIA_ControlTypePropertyId, type.Out())) &&
        type.Value().vt == VT_I4)
        text = ControlTypeName(type.Value().lVal);
    return text + ' ' + Quoted(StringProperty(AElement, UIA_NamePropertyId));
}

// Fetches a pattern in two steps. GetPatternProvider may succeed and still return null, which
// means that the element does not support the pattern, hence the extra check. The interface is
// asked for by the type of APattern, so AId and T have to name the same pattern.
template <typename T>
bool Pattern(IRawElementProviderSimple* AElement, PATTERNID AId, TComPtr<T>& APattern) {
    TComPtr<IUnknown> unknown;
    if (FAILED(AElement->GetPatternProvider(AId, unknown.Out())) || !unknown)
        return false;
    return SUCCEEDED(
        unknown->QueryInterface(__uuidof(T), reinterpret_cast<void**>(APattern.Out())));
}

// The text pattern: the whole text and the line at the caret (the selection's start).
std::string TextFields(IRawElementProviderSimple* AElement) {
    TComPtr<ITextProvider> text;
    if (!Pattern(AElement, UIA_TextPatternId, text))
        return {};
    std::string fields;
    TComPtr<ITextRangeProvider> document;
    TBstr all;
    // The -1 asks for the text without a length limit; shortening is left to Quoted.
    if (SUCCEEDED(text->get_DocumentRange(document.Out())) && document &&
        SUCCEEDED(document->GetText(-1, all.Out())))
        fields += " | text " + Quoted(all.Text());
    SAFEARRAY* selection = nullptr;
    if (SUCCEEDED(text->GetSelection(&selection)) && selection) {
        // These starting values describe an empty array, so if the bounds cannot be read the block
        // below is skipped.
        LONG first = 0;
        LONG last = -1;
        SafeArrayGetLBound(selection, 1, &first);
        SafeArrayGetUBound(selection, 1, &last);
        if (last >= first) {
            // SafeArrayGetElement adds a reference for the copy it hands out. This holder releases
            // that one, and destroying the array releases the array's own.
            TComPtr<IUnknown> item;
            TComPtr<ITextRangeProvider> range;
            TBstr line;
            if (SUCCEEDED(SafeArrayGetElement(selection, &first, item.Out())) && item &&
                SUCCEEDED(item->QueryInterface(IID_ITextRangeProvider,
                                               reinterpret_cast<void**>(range.Out()))) &&
                SUCCEEDED(range->ExpandToEnclosingUnit(TextUnit_Line)) &&
                SUCCEEDED(range->GetText(-1, line.Out())))
                fields += " | caret line " + Quoted(line.Text());
        }
        // The array returned by GetSelection belongs to the caller, so it is destroyed here even
        // when it was empty or its first range gave no line.
        SafeArrayDestroy(selection);
    }
    return fields;
}

// Builds the fields in a fixed order and appends one when the element answers for it, so an absent
// field in the log means that the element did not offer it or that the call failed.
std::string Describe(IRawElementProviderSimple* AElement) {
    if (!AElement)
        return "(no element)";
    std::string text = Identity(AElement);

    // Navigation belongs to the fragment interface, while Identity needs the simple one, so the
    // way to the parent goes through both. An element without a parent yields a null pointer here
    // and gets no "in" field.
    TComPtr<IRawElementProviderFragment> fragment;
    TComPtr<IRawElementProviderFragment> parent;
    TComPtr<IRawElementProviderSimple> parentSimple;
    if (SUCCEEDED(AElement->QueryInterface(IID_IRawElementProviderFragment,
                                           reinterpret_cast<void**>(fragment.Out()))) &&
        SUCCEEDED(fragment->Navigate(NavigateDirection_Parent, parent.Out())) && parent &&
        SUCCEEDED(parent->QueryInterface(IID_IRawElementProviderSimple,
                                         reinterpret_cast<void**>(parentSimple.Out()))))
        text += " | in " + Identity(parentSimple.Get());

    const std::wstring help = StringProperty(AElement, UIA_HelpTextPropertyId);
    if (!help.empty())
        text += " | help " + Quoted(help);

    TComPtr<IValueProvider> value;
    TBstr valueText;
    if (Pattern(AElement, UIA_ValuePatternId, value) &&
        SUCCEEDED(value->get_Value(valueText.Out())))
        text += " | value " + Quoted(valueText.Text());

    text += TextFields(AElement);

    TComPtr<ISelectionItemProvider> item;
    BOOL selected = FALSE;
    if (Pattern(AElement, UIA_SelectionItemPatternId, item) &&
        SUCCEEDED(item->get_IsSelected(&selected)))
        text += selected ? " | selected" : " | not selected";

    // Position of a cell within its table, logged when both numbers could be read.
    TComPtr<IGridItemProvider> cell;
    int row = 0;
    int column = 0;
    if (Pattern(AElement, UIA_GridItemPatternId, cell) && SUCCEEDED(cell->get_Row(&row)) &&
        SUCCEEDED(cell->get_Column(&column)))
        text += " | row " + std::to_string(row) + " column " + std::to_string(column);

    // The container's counterpart to the cell position: a table of three rows and two columns gets
    // "3 rows 2 columns".
    TComPtr<IGridProvider> grid;
    int rows = 0;
    int columns = 0;
    if (Pattern(AElement, UIA_GridPatternId, grid) && SUCCEEDED(grid->get_RowCount(&rows)) &&
        SUCCEEDED(grid->get_ColumnCount(&columns)))
        text += " | " + std::to_string(rows) + " rows " + std::to_string(columns) + " columns";
    return text;
}

// Events without a word of their own are logged by number, so none is lost from the log.
std::string EventName(EVENTID AId) {
    switch (AId) {
    case UIA_AutomationFocusChangedEventId:
        return "focus";
    case UIA_Window_WindowOpenedEventId:
        return "window opened";
    case UIA_Window_WindowClosedEventId:
        return "window closed";
    case UIA_Text_TextChangedEventId:
        return "text changed";
    case UIA_Text_TextSelectionChangedEventId:
        return "caret";
    case UIA_SelectionItem_ElementSelectedEventId:
        return "selected";
    case UIA_MenuOpenedEventId:
        return "menu opened";
    case UIA_MenuClosedEventId:
        return "menu closed";
    default:
        return "event " + std::to_string(AId);
    }
}

std::string PropertyName(PROPERTYID AId) {
    switch (AId) {
    case UIA_NamePropertyId:
        return "name";
    case UIA_ValueValuePropertyId:
        return "value";
    case UIA_ToggleToggleStatePropertyId:
        return "toggle state";
    default:
        return "property " + std::to_string(AId);
    }
}

// Held from opening the file to closing it, so lines from several threads of this process do not
// mix.
std::mutex LogLock;

// Callers build the line before calling, so the elements are questioned without the lock held. The
// file is opened and closed for every line, which lets a reader see an event as soon as the call
// has returned. Failures are silent: the program under test goes on without a log.
void Log(const std::string& ALine) {
    const std::lock_guard<std::mutex> lock(LogLock);
    wchar_t path[MAX_PATH * 4];
    const DWORD length = GetEnvironmentVariableW(L"KELVARO_UIA_LOG", path, MAX_PATH * 4);
    // The call returns 0 for an unset or empty variable, and the size it needs when the buffer is
    // too small. In both cases there is no usable path.
    if (length == 0 || length >= MAX_PATH * 4)
        return;
    // With append access alone, writes go to the end of the file without a seek. OPEN_ALWAYS
    // creates a missing file and keeps the lines of an existing one; the share flags let others
    // read and write it meanwhile.
    const HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    const std::string line = ALine + '\n';
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}

} // namespace

extern "C" {

// Logs the root element offered in reply to WM_GETOBJECT. The result 0 gives the asking client no
// object; the log line is the whole effect.
__declspec(dllexport) LRESULT WINAPI
    UiaReturnRawElementProvider(HWND, WPARAM, LPARAM, IRawElementProviderSimple* el) {
    Log("tree | " + Describe(el));
    return 0;
}

__declspec(dllexport) HRESULT WINAPI
    UiaHostProviderFromHwnd(HWND, IRawElementProviderSimple** provider) {
    // The out pointer is cleared before the failure is reported, so the caller does not find an
    // uninitialised value in it.
    if (provider)
        *provider = nullptr;
    return E_NOTIMPL;
}

__declspec(dllexport) HRESULT WINAPI
    UiaRaiseAutomationEvent(IRawElementProviderSimple* provider, EVENTID id) {
    Log(EventName(id) + " | " + Describe(provider));
    return S_OK;
}

// Puts the value announced by the event beside what the element itself reports at that moment, so
// a mismatch between the two shows in one line. The old value is ignored, and newValue is an input
// that is read but not cleared.
__declspec(dllexport) HRESULT WINAPI
    UiaRaiseAutomationPropertyChangedEvent(IRawElementProviderSimple* provider, PROPERTYID id,
                                           VARIANT, VARIANT newValue) {
    Log(PropertyName(id) + ' ' + VariantText(newValue) + " | " + Describe(provider));
    return S_OK;
}

__declspec(dllexport) HRESULT WINAPI
    UiaRaiseNotificationEvent(IRawElementProviderSimple* provider, NotificationKind,
                              NotificationProcessing, BSTR displayString, BSTR) {
    // The announced text may be null and is then logged as an empty quoted field.
    Log("notification " +
        Quoted(displayString ? std::wstring(displayString, SysStringLen(displayString)) : L"") +
        " | " + Describe(provider));
    return S_OK;
}

__declspec(dllexport) BOOL WINAPI UiaClientsAreListening() {
    return TRUE;
}

} // extern "C"
