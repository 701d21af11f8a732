/*
 * Checks the Lua functions under TQGUI against a table of rows, each giving a name, an argument
 * count and the expected answer. One test compares the names in both directions, one calls the
 * functions with handles that name no element, and one runs the creators on a working skin. In the
 * second, a row passes from PushFunction through lua_pcall to a switch on its result kind; in the
 * third, its argument text is pasted into a Lua call. All of them share one Lua stack, so each
 * step must leave it at the height it found.
 */
#include <lua.hpp>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "GuiFixture.h"
#include "tessel/resources/TQScriptFile.h"

// Every function of the 23 widget tables of TQGUI, by the list scripts are
// written against: it exists under its name, it answers its neutral value for
// a handle that names no element, and each creation function answers the
// "Type" text scripts expect. The list below is the reference, not the code.

namespace {

// Tells the dead-handle test how to judge an answer. Number and type are both checked, so nil is
// not accepted for false, nor nothing for 0. A new kind needs its own case in that test's switch,
// or its rows are called without any check of the answer.
enum Result {
    kNothing,   // returns nothing
    kFalse,     // a boolean result: false
    kZero,      // a number result: 0
    kEmpty,     // a text result: ""
    kFourZeros, // four numbers, all 0
    kUnchecked, // no neutral value is laid down
    kNotCalled, // acts on the host window, takes no handle
    kCreate,    // a creation function: nothing for a parent that names no element
};

// One function as scripts see it. The last two fields matter only to creators and are null in the
// other rows.
struct Row {
    const char* table;
    const char* name;
    // Includes the handle or parent in first place. The dead-handle test pushes one handle and
    // args - 1 integers, so a wrong count here shifts the handle out of the place where the
    // function looks for it.
    int args; // how many arguments it takes
    Result result;
    const char* type; // creation: the "Type" text of its handle
    // Written out in full, with nil for places that have no value: the functions count their
    // arguments from the top of the stack, so a left-out last argument would move the others. Rows
    // with null are skipped by the creation test.
    const char* live; // creation: arguments that make one in the fixture (Lua), or null
};

// Creation arguments: the skin table CONF exists, the rectangle is small.
#define RES3 "nil, 90, 'CONF'"
// Adjacent string literals join, so a row can add its own arguments: RECT3 ", 'text', nil" becomes
// "nil, 90, '0,0,40,30', 'text', nil", the five that DYTAddStaticText takes. The first nil stands
// for no parent and 90 is the element's id.
#define RECT3 "nil, 90, '0,0,40,30'"

// The names are the contract with scripts, so spellings such as DYTADDEditBox and UpdatetShow must
// stay as they are. The Type texts do not always follow the table: RESAddMenu gives GUIMenu but
// DYTAddMenu gives GUIContextMenu, and RESAddAnimationImage answers GUIButton. TB.DYTAddToolBar
// takes a skin table name like its RES twin, hence RES3. A function added to a listed table needs
// a row here, or the test for unlisted names fails.
const Row kRows[] = {
    // static text
    {"STX", "RESAddStaticText", 3, kCreate, "GUIStaticText", RES3},
    {"STX", "DYTAddStaticText", 5, kCreate, "GUIStaticText", RECT3 ", 'text', nil"},
    {"STX", "SetBkColor", 2, kNothing, nullptr, nullptr},
    {"STX", "SetDrawBorder", 2, kNothing, nullptr, nullptr},
    {"STX", "SetScrollSpeed", 2, kNothing, nullptr, nullptr},
    {"STX", "ScrollText", 2, kNothing, nullptr, nullptr},
    {"STX", "SetAutoSize", 2, kNothing, nullptr, nullptr},
    {"STX", "SetAutoWarp", 2, kNothing, nullptr, nullptr},
    {"STX", "SetBkImage", 3, kNothing, nullptr, nullptr},
    {"STX", "GetTextShowXPos", 1, kNothing, nullptr, nullptr},
    // window
    {"WIN", "RESAddWindow", 4, kCreate, "GUIWindow", RES3 ", false"},
    {"WIN", "DYTAddWindow", 4, kCreate, "GUIWindow", RECT3 ", false"},
    {"WIN", "SetUseDrag", 2, kNothing, nullptr, nullptr},
    {"WIN", "Leave", 1, kNothing, nullptr, nullptr},
    {"WIN", "SetBkImage", 2, kNothing, nullptr, nullptr},
    {"WIN", "Wnd_Min", 0, kNotCalled, nullptr, nullptr},
    {"WIN", "Wnd_Close", 0, kNotCalled, nullptr, nullptr},
    // image
    {"IMG", "RESAddImage", 3, kCreate, "GUIImage", RES3},
    {"IMG", "DYTAddImage", 5, kCreate, "GUIImage", RECT3 ", nil, nil"},
    {"IMG", "SetColor", 2, kNothing, nullptr, nullptr},
    {"IMG", "SetImage", 3, kNothing, nullptr, nullptr},
    {"IMG", "SetDrag", 2, kNothing, nullptr, nullptr},
    {"IMG", "SetDragRect", 2, kNothing, nullptr, nullptr},
    {"IMG", "SetRotary", 4, kNothing, nullptr, nullptr},
    {"IMG", "SetClip", 2, kNothing, nullptr, nullptr},
    {"IMG", "SetRevRect", 2, kNothing, nullptr, nullptr},
    // image list
    {"IMGLT", "RESAddImageList", 3, kCreate, "GUIImageList", RES3},
    {"IMGLT", "DYTAddImageList", 3, kCreate, "GUIImageList", RECT3},
    {"IMGLT", "ShowImage", 2, kFalse, nullptr, nullptr},
    {"IMGLT", "GetCount", 1, kZero, nullptr, nullptr},
    {"IMGLT", "AddImage", 3, kNothing, nullptr, nullptr},
    {"IMGLT", "Clear", 1, kNothing, nullptr, nullptr},
    // button
    {"BTN", "RESAddButton", 3, kCreate, "GUIButton", RES3},
    {"BTN", "DYTAddButton", 3, kCreate, "GUIButton", RECT3},
    {"BTN", "IsPushButton", 1, kFalse, nullptr, nullptr},
    {"BTN", "IsPressed", 1, kFalse, nullptr, nullptr},
    {"BTN", "IsPlayAnim", 1, kFalse, nullptr, nullptr},
    {"BTN", "SetPushButton", 2, kNothing, nullptr, nullptr},
    {"BTN", "SetPressed", 2, kNothing, nullptr, nullptr},
    {"BTN", "SetTabStyle", 2, kNothing, nullptr, nullptr},
    {"BTN", "ShowAnimation", 2, kNothing, nullptr, nullptr},
    {"BTN", "SetISound", 2, kNothing, nullptr, nullptr},
    {"BTN", "SetSoundFile", 2, kNothing, nullptr, nullptr},
    {"BTN", "SetNormalImage", 3, kNothing, nullptr, nullptr},
    {"BTN", "SetHoverImage", 3, kNothing, nullptr, nullptr},
    {"BTN", "SetPressImage", 3, kNothing, nullptr, nullptr},
    {"BTN", "SetDisableImage", 3, kNothing, nullptr, nullptr},
    {"BTN", "SetImageList", 3, kNothing, nullptr, nullptr},
    {"BTN", "SetAllImage", 3, kNothing, nullptr, nullptr},
    {"BTN", "SetAllImageEx", 4, kNothing, nullptr, nullptr},
    {"BTN", "SetAnimation", 2, kNothing, nullptr, nullptr},
    {"BTN", "SetCurrentAnim", 2, kNothing, nullptr, nullptr},
    {"BTN", "PlayAnimation", 1, kNothing, nullptr, nullptr},
    {"BTN", "StopAnimation", 1, kNothing, nullptr, nullptr},
    {"BTN", "SetBtnStateCor", 4, kNothing, nullptr, nullptr},
    // check box
    {"CKBX", "RESAddCheckBox", 3, kCreate, "GUICheckBox", RES3},
    {"CKBX", "IsChecked", 1, kFalse, nullptr, nullptr},
    {"CKBX", "SetChecked", 2, kNothing, nullptr, nullptr},
    // combo box
    {"CBBX", "RESAddComboBox", 4, kCreate, "GUIComboBox", RES3 ", false"},
    {"CBBX", "AddString", 2, kNothing, nullptr, nullptr},
    {"CBBX", "GetSelIndex", 1, kZero, nullptr, nullptr},
    {"CBBX", "SetSelIndex", 2, kNothing, nullptr, nullptr},
    {"CBBX", "GetString", 2, kEmpty, nullptr, nullptr},
    {"CBBX", "GetSelString", 1, kEmpty, nullptr, nullptr},
    {"CBBX", "SetItemColor", 4, kNothing, nullptr, nullptr},
    {"CBBX", "Clear", 1, kNothing, nullptr, nullptr},
    {"CBBX", "GetListSize", 1, kNothing, nullptr, nullptr},
    {"CBBX", "GetStaticText", 1, kNothing, nullptr, nullptr},
    {"CBBX", "GetArrowBtn", 1, kNothing, nullptr, nullptr},
    // context menu
    {"MENU", "RESAddMenu", 3, kCreate, "GUIMenu", RES3},
    {"MENU", "DYTAddMenu", 3, kCreate, "GUIContextMenu", RECT3},
    {"MENU", "SetEnabledItem", 3, kNothing, nullptr, nullptr},
    {"MENU", "AddItem", 2, kNothing, nullptr, nullptr},
    {"MENU", "SetItemHeight", 2, kNothing, nullptr, nullptr},
    // edit box
    {"EBX", "RESAddEditBox", 3, kCreate, "GUIEditBox", RES3},
    {"EBX", "DYTADDEditBox", 3, kCreate, "GUIEditBox", RECT3},
    {"EBX", "Clear", 1, kNothing, nullptr, nullptr},
    {"EBX", "SetLimit", 2, kNothing, nullptr, nullptr},
    {"EBX", "SetPasswordMode", 2, kNothing, nullptr, nullptr},
    {"EBX", "InsertText", 2, kNothing, nullptr, nullptr},
    {"EBX", "SetReadOnly", 2, kNothing, nullptr, nullptr},
    {"EBX", "SetText", 2, kNothing, nullptr, nullptr},
    {"EBX", "SetNumberOnly", 2, kNothing, nullptr, nullptr},
    {"EBX", "SetFloatOnly", 3, kNothing, nullptr, nullptr},
    {"EBX", "SetCurPos", 2, kNothing, nullptr, nullptr},
    {"EBX", "SetCurEndPos", 1, kNothing, nullptr, nullptr},
    // multi-line edit box
    {"MEB", "RESAddMultiLineEditBox", 4, kCreate, "GUIMultlineEditBox", RES3 ", true"},
    {"MEB", "InsertText", 2, kNothing, nullptr, nullptr},
    {"MEB", "AddTextLine", 2, kFalse, nullptr, nullptr},
    {"MEB", "AddUserTextLine", 2, kFalse, nullptr, nullptr},
    {"MEB", "AddColorText", 3, kFalse, nullptr, nullptr},
    {"MEB", "AddUserColorText", 3, kNothing, nullptr, nullptr},
    {"MEB", "AddUserColorTextA", 3, kNothing, nullptr, nullptr},
    {"MEB", "DeleteOneText", 3, kFalse, nullptr, nullptr},
    {"MEB", "AddFaceImage", 3, kNothing, nullptr, nullptr},
    {"MEB", "AddFaceImageA", 4, kNothing, nullptr, nullptr},
    {"MEB", "AddAnimImage", 3, kNothing, nullptr, nullptr},
    {"MEB", "Clear", 1, kNothing, nullptr, nullptr},
    {"MEB", "SetLineSpace", 2, kNothing, nullptr, nullptr},
    {"MEB", "SetLimitText", 2, kNothing, nullptr, nullptr},
    {"MEB", "GetTextLength", 1, kZero, nullptr, nullptr},
    {"MEB", "GetString", 1, kEmpty, nullptr, nullptr},
    {"MEB", "GetHitString", 1, kEmpty, nullptr, nullptr},
    {"MEB", "MoveScrollBarLeft", 3, kNothing, nullptr, nullptr},
    // list icon
    {"LTIN", "RESAddListIcon", 3, kCreate, "GUIListIcon", RES3},
    {"LTIN", "AddItem", 2, kNothing, nullptr, nullptr},
    {"LTIN", "GetItem", 2, kNothing, nullptr, nullptr},
    {"LTIN", "DeleteItem", 2, kFalse, nullptr, nullptr},
    {"LTIN", "DeleteAllItem", 1, kNothing, nullptr, nullptr},
    {"LTIN", "GetCount", 1, kZero, nullptr, nullptr},
    {"LTIN", "GetCurItem", 1, kNothing, nullptr, nullptr},
    {"LTIN", "GetPrevClick", 1, kNothing, nullptr, nullptr},
    // list report
    {"LRT", "RESAddListReport", 3, kCreate, "GUIListReport", RES3},
    {"LRT", "AppendItemText", 2, kZero, nullptr, nullptr},
    {"LRT", "InsertItemText", 3, kFalse, nullptr, nullptr},
    {"LRT", "SetItemText", 4, kFalse, nullptr, nullptr},
    {"LRT", "UpdateItemText", 4, kFalse, nullptr, nullptr},
    {"LRT", "GetItemText", 3, kEmpty, nullptr, nullptr},
    {"LRT", "AppendItemAnimation", 2, kZero, nullptr, nullptr},
    {"LRT", "InsertItemAnimation", 3, kFalse, nullptr, nullptr},
    {"LRT", "SetItemAnimation", 4, kFalse, nullptr, nullptr},
    {"LRT", "GetItemAnimation", 3, kNothing, nullptr, nullptr},
    {"LRT", "PlayItemAnimation", 3, kFalse, nullptr, nullptr},
    {"LRT", "StopItemAnimation", 3, kFalse, nullptr, nullptr},
    {"LRT", "SetCurrentItemAnimation", 4, kFalse, nullptr, nullptr},
    {"LRT", "AppendItemImage", 3, kZero, nullptr, nullptr},
    {"LRT", "InsertItemImage", 4, kFalse, nullptr, nullptr},
    {"LRT", "SetItemImage", 5, kFalse, nullptr, nullptr},
    {"LRT", "SetItemImageRect", 5, kFalse, nullptr, nullptr},
    {"LRT", "GetItemImage", 3, kUnchecked, nullptr, nullptr}, // a handle, or -1
    {"LRT", "SetItemBtn", 4, kFalse, nullptr, nullptr},
    {"LRT", "SetItemKey", 3, kNothing, nullptr, nullptr},
    {"LRT", "GetItemKey", 2, kEmpty, nullptr, nullptr},
    {"LRT", "FindItem", 2, kZero, nullptr, nullptr},
    {"LRT", "IsSelKey", 2, kFalse, nullptr, nullptr},
    {"LRT", "DeleteItem", 2, kFalse, nullptr, nullptr},
    {"LRT", "DeleteAllItem", 1, kNothing, nullptr, nullptr},
    {"LRT", "GetCount", 1, kZero, nullptr, nullptr},
    {"LRT", "GetSelIndex", 1, kZero, nullptr, nullptr},
    {"LRT", "SetSelIndex", 2, kNothing, nullptr, nullptr},
    {"LRT", "GetSelColumn", 1, kZero, nullptr, nullptr},
    {"LRT", "Swap", 3, kFalse, nullptr, nullptr},
    {"LRT", "SetItemTextColor", 3, kNothing, nullptr, nullptr},
    {"LRT", "SetSubItemTextColor", 4, kNothing, nullptr, nullptr},
    {"LRT", "SetItemTextFont", 3, kNothing, nullptr, nullptr},
    {"LRT", "SetColItemTextHAlign", 3, kNothing, nullptr, nullptr},
    {"LRT", "SetHeadColorFont", 3, kNothing, nullptr, nullptr},
    {"LRT", "SetHeadText", 3, kNothing, nullptr, nullptr},
    {"LRT", "GetFirstShow", 1, kZero, nullptr, nullptr},
    {"LRT", "UpdatetShow", 1, kNothing, nullptr, nullptr},
    // list office
    {"LOF", "RESAddListOffice", 3, kCreate, "GUIListOffice", RES3},
    {"LOF", "InsertGroup", 4, kZero, nullptr, nullptr},
    {"LOF", "AppendGroup", 3, kZero, nullptr, nullptr},
    {"LOF", "InsertItem", 5, kZero, nullptr, nullptr},
    {"LOF", "AppendItem", 4, kZero, nullptr, nullptr},
    // list window
    {"LTWN", "RESAddListWindow", 3, kCreate, "GUIListWindow", RES3},
    {"LTWN", "AddItem", 2, kNothing, nullptr, nullptr},
    {"LTWN", "GetItem", 2, kNothing, nullptr, nullptr},
    {"LTWN", "DeleteItem", 2, kFalse, nullptr, nullptr},
    {"LTWN", "DeleteAllItem", 1, kNothing, nullptr, nullptr},
    // scroll board
    {"SBD", "RESAddScrollBoard", 3, kCreate, "GUIScrollBoard", RES3},
    {"SBD", "AddItem", 3, kNothing, nullptr, nullptr},
    {"SBD", "AddOnceItem", 3, kNothing, nullptr, nullptr},
    {"SBD", "GetCount", 1, kZero, nullptr, nullptr},
    {"SBD", "Start", 1, kNothing, nullptr, nullptr},
    {"SBD", "Stop", 1, kNothing, nullptr, nullptr},
    {"SBD", "DeleteAllItem", 1, kNothing, nullptr, nullptr},
    {"SBD", "SetScrollSpeed", 2, kNothing, nullptr, nullptr},
    {"SBD", "SetMoveStep", 2, kNothing, nullptr, nullptr},
    // scroll tool bar
    {"STBR", "RESAddScrollToolBar", 3, kCreate, "GUIScrollToolBar", RES3},
    // tool bar
    {"TB", "RESAddToolBar", 4, kCreate, "GUIToolBar", RES3 ", nil"},
    {"TB", "DYTAddToolBar", 4, kCreate, "GUIToolBar", RES3 ", '20,20'"},
    {"TB", "Add", 7, kFalse, nullptr, nullptr},
    {"TB", "Append", 6, kUnchecked, nullptr, nullptr}, // what it does is the implementer's choice
    {"TB", "Sub", 3, kFalse, nullptr, nullptr},
    {"TB", "Remove", 2, kFalse, nullptr, nullptr},
    {"TB", "RemoveAll", 1, kFalse, nullptr, nullptr},
    {"TB", "GetCount", 1, kZero, nullptr, nullptr},
    {"TB", "GetCurIndex", 1, kZero, nullptr, nullptr},
    {"TB", "GetItemCount", 2, kZero, nullptr, nullptr},
    {"TB", "GetItemName", 2, kEmpty, nullptr, nullptr},
    {"TB", "SetItemTip", 3, kFalse, nullptr, nullptr},
    {"TB", "SetTextTip", 4, kFalse, nullptr, nullptr},
    {"TB", "SetItemTextTip", 5, kFalse, nullptr, nullptr},
    // multi tool bar
    {"MTB", "RESAddMultiToolBar", 3, kCreate, "GUIMultiToolBar", RES3},
    {"MTB", "DYTAddMultiToolBar", 5, kCreate, "GUIMultiToolBar", RECT3 ", '25,25', 0"},
    {"MTB", "Add", 7, kNothing, nullptr, nullptr},
    {"MTB", "Append", 6, kNothing, nullptr, nullptr},
    {"MTB", "AddToBlank", 6, kNothing, nullptr, nullptr},
    {"MTB", "Sub", 3, kFalse, nullptr, nullptr},
    {"MTB", "Remove", 2, kFalse, nullptr, nullptr},
    {"MTB", "RemoveAll", 1, kFalse, nullptr, nullptr},
    {"MTB", "GetCount", 1, kZero, nullptr, nullptr},
    {"MTB", "GetCurIndex", 1, kZero, nullptr, nullptr},
    {"MTB", "GetItemCount", 2, kZero, nullptr, nullptr},
    {"MTB", "GetItemName", 2, kEmpty, nullptr, nullptr},
    {"MTB", "SetItemTip", 3, kFalse, nullptr, nullptr},
    {"MTB", "SetTextTip", 4, kFalse, nullptr, nullptr},
    {"MTB", "SetItemTextTip", 5, kFalse, nullptr, nullptr},
    {"MTB", "GetPages", 1, kZero, nullptr, nullptr},
    {"MTB", "GetCurPage", 1, kZero, nullptr, nullptr},
    {"MTB", "SetCurIndex", 2, kNothing, nullptr, nullptr},
    {"MTB", "GetCurItemPos", 1, kFourZeros, nullptr, nullptr},
    {"MTB", "GetBackBtn", 1, kNothing, nullptr, nullptr},
    {"MTB", "GetNextBtn", 1, kNothing, nullptr, nullptr},
    {"MTB", "GetPageStx", 1, kNothing, nullptr, nullptr},
    // tab control
    {"TBCL", "RESAddTabControl", 4, kCreate, "GUITabControl", RES3 ", 0"},
    {"TBCL", "SetActiveTab", 2, kFalse, nullptr, nullptr},
    {"TBCL", "GetActiveTab", 1, kZero, nullptr, nullptr},
    {"TBCL", "GetTabCount", 1, kZero, nullptr, nullptr},
    {"TBCL", "AddTab", 5, kNothing, nullptr, nullptr},
    {"TBCL", "SetChildWindow", 4, kFalse, nullptr, nullptr},
    {"TBCL", "SetEnableTab", 3, kFalse, nullptr, nullptr},
    {"TBCL", "IsEnabledTab", 2, kFalse, nullptr, nullptr},
    {"TBCL", "SetTabText", 3, kNothing, nullptr, nullptr},
    {"TBCL", "SetVisibleTab", 3, kFalse, nullptr, nullptr},
    {"TBCL", "IsVisibleTab", 2, kFalse, nullptr, nullptr},
    // animation image
    {"ANIM", "RESAddAnimationImage", 4, kCreate, "GUIButton", RES3 ", nil"},
    {"ANIM", "DYTAddAnimationImage", 4, kCreate, "GUIAnimationImage", RECT3 ", nil"},
    {"ANIM", "CreateAnimation", 5, kCreate, "GUIAnimationImage", nullptr}, // needs a sheet file
    {"ANIM", "SetAnimation", 2, kNothing, nullptr, nullptr},
    {"ANIM", "GetAnimation", 1, kNothing, nullptr, nullptr},
    {"ANIM", "SetCurrentAnim", 2, kNothing, nullptr, nullptr},
    {"ANIM", "SetCurrentFrame", 2, kNothing, nullptr, nullptr},
    {"ANIM", "SetAnimationSpeed", 2, kNothing, nullptr, nullptr},
    {"ANIM", "Play", 1, kNothing, nullptr, nullptr},
    {"ANIM", "Stop", 1, kNothing, nullptr, nullptr},
    {"ANIM", "Resume", 1, kNothing, nullptr, nullptr},
    {"ANIM", "NextFrame", 1, kNothing, nullptr, nullptr},
    {"ANIM", "IsPlay", 1, kFalse, nullptr, nullptr},
    // container
    {"CTR", "DYTAddContainer", 3, kCreate, "GUIContainer", RECT3},
    {"CTR", "AddItemByAlign", 4, kNothing, nullptr, nullptr},
    // tree
    {"TVN", "RESAddTree", 3, kCreate, "GUITree", RES3},
    {"TVN", "InsertItem", 4, kNothing, nullptr, nullptr},
    // HTML view
    {"CBX", "RESAddHtmlView", 3, kCreate, "GUIHtmlView", RES3},
    {"CBX", "SetImage", 2, kNothing, nullptr, nullptr},
};

// Kept apart from the rows so that the search for unlisted names has its own list of tables to
// walk. Its length is compared with the number of different tables in kRows; a new table has to be
// added to both.
const char* const kTables[] = {"STX", "WIN", "IMG",  "IMGLT", "BTN", "CKBX", "CBBX", "MENU",
                               "EBX", "MEB", "LTIN", "LRT",   "LOF", "LTWN", "SBD",  "STBR",
                               "TB",  "MTB", "TBCL", "ANIM",  "CTR", "TVN",  "CBX"};

// Gives each test an engine and a Lua state with the functions registered. No skin script is set
// here; the creation test sets its own, and the other two do without.
class GUIConformanceTest : public GuiFixture {
protected:
    void SetUp() override {
        GuiFixture::SetUp();
        CTQEngineImpl* engine = MakeEngine();
        REQUIRE_GUI(engine);
        L = luaL_newstate();
        engine->RegisterScript(L);
    }
    void TearDown() override {
        // The state is null if SetUp ended before making it. It closes ahead of the base fixture,
        // while the GUI is still there for anything Lua runs on closing.
        if (L != nullptr)
            lua_close(L);
        GuiFixture::TearDown();
    }
    // Reports a failing chunk and answers false instead of ending the test, so a loop over the
    // rows can go on to the next one. The message is popped to leave the stack as it was.
    bool Run(const std::string& source) {
        if (luaL_dostring(L, source.c_str()) == 0)
            return true;
        ADD_FAILURE() << lua_tostring(L, -1);
        lua_pop(L, 1);
        return false;
    }
    // Pushes TQGUI[table][name]; false (nothing pushed) when it is no function.
    bool PushFunction(const char* table, const char* name) {
        // The stack grows to TQGUI, table, function. On success the two tables beneath are taken
        // out, leaving just the function for the caller to call or pop.
        lua_getglobal(L, "TQGUI");
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            return false;
        }
        lua_getfield(L, -1, table);
        if (!lua_istable(L, -1)) {
            // Two values to drop here: TQGUI and whatever stood in place of the table.
            lua_pop(L, 2);
            return false;
        }
        lua_getfield(L, -1, name);
        // Each removal takes the value just under the top. The first drops the inner table, the
        // second TQGUI, and the function itself stays.
        lua_remove(L, -2);
        lua_remove(L, -2);
        // A missing name reads as nil, which is on the stack too and has to be popped before
        // answering false.
        if (!lua_isfunction(L, -1)) {
            lua_pop(L, 1);
            return false;
        }
        return true;
    }
    lua_State* L = nullptr;
};

// The name used in failure messages, for example "TQGUI.STX.SetBkColor".
std::string Where(const Row& r) {
    return std::string("TQGUI.") + r.table + "." + r.name;
}

TEST_F(GUIConformanceTest, EveryListedFunctionExistsAndNoOther) {
    // Groups the names by table. A set also makes a row entered twice harmless to the search
    // below.
    std::map<std::string, std::set<std::string>> listed;
    for (const Row& r : kRows)
        listed[r.table].insert(r.name);
    ASSERT_EQ(listed.size(), std::size(kTables));
    for (const Row& r : kRows) {
        bool present = PushFunction(r.table, r.name);
        EXPECT_TRUE(present) << Where(r) << " is missing";
        // Only on success is there a function to drop, since PushFunction leaves nothing behind
        // when it fails.
        if (present)
            lua_pop(L, 1);
    }
    // Nothing else: a name spelled otherwise is no use to scripts.
    for (const char* table : kTables) {
        lua_getglobal(L, "TQGUI");
        lua_getfield(L, -1, table);
        if (lua_istable(L, -1)) {
            // A nil key starts the walk; lua_next then replaces the key on top with the next key
            // and its value, and pushes nothing at the end.
            lua_pushnil(L);
            while (lua_next(L, -2) != 0) {
                // Drops the value but keeps the key, which lua_next needs to find the following
                // entry.
                lua_pop(L, 1);
                // The type is tested first because lua_tostring changes a number key into a string
                // in place, which would confuse lua_next. A key that is not a string becomes "?"
                // and so fails as unlisted.
                std::string key = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "?";
                EXPECT_TRUE(listed[table].count(key) == 1)
                    << "TQGUI." << table << "." << key << " is not listed";
            }
        } else {
            ADD_FAILURE() << "TQGUI." << table << " is missing";
        }
        // TQGUI and the field read from it, be that a table or nil. After the walk the last key is
        // already gone, so two is right on both paths.
        lua_pop(L, 2);
    }
}

// A handle that names no element (a forged one, and one of an element that
// has gone) in the handle's place, ordinary values elsewhere: the neutral
// answer. The arguments are read from the top of the stack, so a value below
// them changes nothing.
TEST_F(GUIConformanceTest, HandlesOfNoElementGetTheNeutralAnswer) {
    // Both handles are globals so that the loops below can fetch them by name. The stale one had a
    // real element, removed while the script kept the handle; the forged one has the right shape
    // but a made-up Pointer.
    ASSERT_TRUE(Run(R"(
        local s = TQGUI.STX.DYTAddStaticText(nil, 1, "0,0,4,4", "x", nil)
        TQGUI.ELEM.Remove(s)
        stale = s
        forged = { Pointer = 12345, Type = "GUIElement" }
    )"));
    for (const char* handle : {"forged", "stale"}) {
        // The second round puts a string under the arguments. A function that read its handle from
        // the bottom of the stack would pick up that string instead.
        for (int below = 0; below < 2; ++below) {
            for (const Row& r : kRows) {
                if (r.result == kNotCalled || r.result == kUnchecked)
                    continue;
                // Taken before anything is pushed. The number of results and the clean-up both
                // rely on this height.
                const int top = lua_gettop(L);
                if (!PushFunction(r.table, r.name))
                    continue; // reported by the test above
                if (below != 0)
                    lua_pushstring(L, "below");
                lua_getglobal(L, handle);
                // Plain 1 goes in the other places, also where scripts would pass text or a table,
                // so the answer must not depend on those being of the right type.
                for (int i = 1; i < r.args; ++i)
                    lua_pushinteger(L, 1);
                // The value below is counted as an argument too. If it were left out, it would be
                // taken for the function to call.
                const int argc = r.args + below;
                // LUA_MULTRET keeps all results, so a stray extra one is noticed. A raised error
                // counts as a failure, because even a dead handle has to get a proper answer.
                if (lua_pcall(L, argc, LUA_MULTRET, 0) != 0) {
                    ADD_FAILURE() << Where(r) << " raised " << lua_tostring(L, -1);
                    lua_settop(L, top);
                    continue;
                }
                // The call has used up the function and its arguments, so what stands above the
                // old height is exactly what was returned.
                const int n = lua_gettop(L) - top;
                const std::string at = Where(r) + " (" + handle + (below ? ", a value below" : "") + ")";
                switch (r.result) {
                case kNothing:
                // The dead handle sits in the parent's place here, and a creator must then return
                // nothing at all. That differs from a nil parent, which the creation test uses
                // with success.
                case kCreate:
                    EXPECT_EQ(n, 0) << at;
                    break;
                case kFalse:
                    EXPECT_TRUE(n == 1 && lua_isboolean(L, -1) && !lua_toboolean(L, -1)) << at;
                    break;
                // lua_type is used instead of lua_isnumber, which would also accept a string such
                // as "0".
                case kZero:
                    EXPECT_TRUE(n == 1 && lua_type(L, -1) == LUA_TNUMBER && lua_tonumber(L, -1) == 0) << at;
                    break;
                case kEmpty:
                    EXPECT_TRUE(n == 1 && lua_type(L, -1) == LUA_TSTRING &&
                                std::strlen(lua_tostring(L, -1)) == 0)
                        << at;
                    break;
                // The results are read by position from the old height, top + 1 to top + 4.
                // Testing the count first keeps the loop off places that hold no result, and it
                // stops at the first value that is not 0.
                case kFourZeros: {
                    bool zeros = n == 4;
                    for (int i = 1; zeros && i <= 4; ++i)
                        zeros = lua_type(L, top + i) == LUA_TNUMBER && lua_tonumber(L, top + i) == 0;
                    EXPECT_TRUE(zeros) << at;
                    break;
                }
                default:
                    break;
                }
                // Drops the results whatever their number, so the next row starts from the same
                // height.
                lua_settop(L, top);
            }
        }
    }
}

// Each creation function that the fixture can satisfy makes an element whose
// handle carries the listed "Type", also with a value below its arguments.
TEST_F(GUIConformanceTest, CreationFunctionsAnswerTheirTypeTexts) {
    // Only a rectangle is given, so each RES creator also has to manage with a table that lacks
    // its own settings.
    const char* skin = "CONF = { RECT = '0,0,40,30' }";
    CTQScriptFile* s = m_env->CreateSkinScript(u"conformance", skin, static_cast<unsigned>(std::strlen(skin)),
                                               SCRIPTFILE_CHUNK);
    ASSERT_NE(s, nullptr);
    m_env->SetSkinScript(s);
    for (const Row& r : kRows) {
        // A null live text leaves out CreateAnimation, which needs a file this fixture does not
        // have.
        if (r.result != kCreate || r.live == nullptr)
            continue;
        // The second round adds a string in front, giving for instance
        // TQGUI.STX.RESAddStaticText('below', nil, 90, 'CONF'). The creator must count from the
        // top and still take 'CONF' as its table.
        for (const char* below : {"", "'below', "}) {
            std::string call = std::string("TQGUI.") + r.table + "." + r.name + "(" + below + r.live + ")";
            // A creator that makes nothing yields the text 'nothing', so the comparison below
            // fails with a readable value instead of an error from indexing nil.
            if (!Run("local h = " + call + "\n created = h and h.Type or 'nothing'"))
                continue;
            lua_getglobal(L, "created");
            // Copied into a std::string before the pop, since Lua may free its own text once it is
            // off the stack. The null check is needed because std::string cannot be built from a
            // null pointer.
            std::string type = lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "";
            lua_pop(L, 1);
            EXPECT_EQ(type, r.type) << call;
        }
    }
    // The tree's items are made by the tree.
    ASSERT_TRUE(Run("local t = TQGUI.TVN.RESAddTree(nil, 91, 'CONF')\n"
                    "item = t and TQGUI.TVN.InsertItem(t, '10,10', nil, nil)"));
    lua_getglobal(L, "item");
    // If the tree or its item was not made, "item" is nil. Stopping here keeps lua_getfield from
    // indexing it outside a protected call, where Lua would panic.
    ASSERT_TRUE(lua_istable(L, -1));
    lua_getfield(L, -1, "Type");
    EXPECT_STREQ(lua_tostring(L, -1), "GUITreeItem");
    // Drops the Type text and the item. The text is compared before this, while the stack still
    // holds it.
    lua_pop(L, 2);
}

} // namespace
