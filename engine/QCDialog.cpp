/*
 * Fills a dialog from its XML element: LoadNamed finds the element by a query and passes it to the
 * virtual Load, which applies name, bounds and visibility.
 */
#include "engine/QCDialog.h"

#include "framework/base/StringHelpers.h"
#include "platform/win32/CodePage.h"

QCDialog::QCDialog(Dovra::Widget* parent, QCEngine* owner) : engine(owner), parentWidget(parent) {
    visible = false;
}

bool QCDialog::LoadNamed(const XmlNode& root, const std::string& dialogName) {
    // The query must fit its 256-character buffer; a longer name finds nothing.
    std::u16string path = Dovra::FormatWideText(u"element[@name=\"%S\" and @type=\"qcdialog\"]",
                                                dialogName.c_str());
    // The query has 38 characters of its own, so a name of up to 217 characters fits.
    if (path.size() >= 256 || !root) {
        return false;
    }
    XmlNode element = root.selectSingleNode(path);
    if (!element) {
        return false;
    }
    Load(element);
    return true;
}

void QCDialog::Load(const XmlNode& element) {
    char text[128] = {};
    if (XmlGetAttrString(element, u"name", text, sizeof text, win32::CP_ACP)) {
        name = text;
    }
    // Starting from the current bounds keeps the present value of any coordinate the reader does
    // not write.
    int32_t bx = x;
    int32_t by = y;
    int32_t bw = width;
    int32_t bh = height;
    XmlGetAttrInt(element, u"x", bx);
    XmlGetAttrInt(element, u"y", by);
    XmlGetAttrInt(element, u"width", bw);
    XmlGetAttrInt(element, u"height", bh);
    SetBounds(bx, by, bw, bh);
    bool shown = false;
    // Without a readable attribute the dialog keeps its current visibility, which is hidden after
    // construction.
    if (XmlGetAttrBool(element, u"visible", shown)) {
        SetVisible(shown);
    }
}
