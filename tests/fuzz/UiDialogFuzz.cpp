// Random UI documents for the dialog builder: bytes below 0x80 are text, bytes from 0x80 stand
// for the words of the UI document (widget types, attribute names, child elements), so mutations
// reach the elements. The document is wrapped in a board, built, updated a few times and poked
// with clicks and keys on every widget.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "engine/base/XmlAccess.h"
#include "engine/widgets/QCCandyWidget.h"
#include "engine/widgets/QCDialog.h"
#include "platform/win32/Threads.h"
#include "tests/fuzz/FuzzFolder.h"
#include "tests/fuzz/WordDocument.h"

namespace {

// AppendWords maps a high byte b to entry (b - 0x80) % 58, so 0x80 picks the first word and 0xBA
// wraps round to it again. Many entries stop inside an open quote, which a later word or plain
// text has to close: the bytes 0x80 'a' 0x9B 0x92 give a complete, empty qcdialog named "a".
// Adding or moving entries changes what saved inputs mean.
const char* const kWords[] = {
        "<element type=\"qcdialog\" name=\"",
        "<element type=\"qcbutton\" name=\"",
        "<element type=\"qctext\" name=\"",
        "<element type=\"qclist\" name=\"",
        "<element type=\"qcscroll\" name=\"",
        "<element type=\"qcbar\" name=\"",
        "<element type=\"qcslider\" name=\"",
        "<element type=\"qccheckbox\" name=\"",
        "<element type=\"qcedit\" name=\"",
        "<element type=\"qcanim\" name=\"",
        "<element type=\"qctutorial\" name=\"",
        "<element name=\"scroll\"",
        "<element name=\"up\"",
        "<element name=\"down\"",
        "<element name=\"slider\"",
        "<element name=\"back\"",
        "<element name=\"bar\"",
        "<element name=\"thumb\"",
        "</element>",
        "<texture id=\"normal\"",
        "<texture id=\"over\" mode=\"additive\"",
        "<texture id=\"check\"",
        "<texture id=\"fill\"",
        "<texture id=\"empty\"",
        "<textattr id=\"normal\"",
        "<textattr id=\"stroke\"",
        "\"/>",
        "\">",
        " x=\"",
        " y=\"",
        " width=\"",
        " height=\"",
        " visible=\"true\"",
        " modal=\"true\"",
        " line_spacing=\"",
        " seg_width=\"",
        " mz_width=\"",
        " mz_height=\"",
        " mz_dz1=\"",
        " fps=\"",
        " oneshot=\"1\"",
        " count=\"",
        " valign=\"",
        " effect=\"",
        " scalepointx=\"",
        " left=\"",
        " distx2=\"",
        " disty2=\"",
        " sel_color=\"",
        " hilite_color=\"",
        " color=\"",
        " u=\"",
        " clickhide=\"true\"",
        "-2147483648",
        "2147483647",
        "99999",
        "-1",
        "0",
};
constexpr size_t kWordCount = sizeof kWords / sizeof kWords[0];

// Depth first, parent before children. Neither the widget nor a child is checked for null, and a
// visitor runs on a widget before its children are listed.
void Walk(QCCandyWidget* widget, const std::function<void(QCCandyWidget*)>& visit) {
    visit(widget);
    for (const auto& [name, child] : widget->NamedChildren()) {
        Walk(child, visit);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Runs for the first input alone; later inputs reuse the same path, and COM is initialised
    // before the first document is opened.
    static const std::string path = [] {
        win32::CoInitialize(nullptr);
        return fuzzfolder::File("ui_dialog_fuzz", "dialog.xml");
    }();
    // The name "b" has to match the one given to LoadNamed below.
    std::string text = "<root><element type=\"qcdialog\" name=\"b\" width=\"800\" "
                       "height=\"600\" visible=\"true\">";
    fuzzdoc::AppendWords(text, data, size, kWords, kWordCount);
    text += "</element></root>";
    if (!fuzzdoc::WriteUtf16(path, text)) {
        return 0;
    }

    std::unique_ptr<XmlDocument> document = XmlOpenFile(path.c_str());
    // Removed before the null check, so a document that fails to parse leaves no file behind
    // either.
    std::remove(path.c_str());
    // Random text is often not well-formed; such an input ends here.
    if (!document) {
        return 0;
    }
    XmlNode root = document->selectSingleNode(u"root");
    // A new board for each input, so no widget state carries over. Declared after the document, it
    // is destroyed before it.
    QCDialog board(nullptr, nullptr);
    board.LoadNamed(root, "b");
    for (int update = 0; update < 3; ++update) {
        Walk(&board, [](QCCandyWidget* w) { w->Update(); });
    }
    // The handlers are called directly, whatever the widget's position or visibility. As parents
    // come first, the board has already been hidden when its children get their events.
    Walk(&board, [](QCCandyWidget* w) {
        w->OnMouseButtonDown(5, 5, 0, 2);
        w->OnMouseButtonUp(5, 5, 0, 1);
        w->OnMouseDrag(40, 5);
        w->OnChar(u'a');
        w->OnKeyDown(8);
        w->OnKeyDown(37);
        w->Show();
        w->Hide();
        w->GetScreenRect();
    });
    return 0;
}
