/*
 * Builds a tree of widgets from XML. Load reads the dialog's own settings and hands each child
 * element to CreateChild, which finds a maker in a table; a maker for a dialog calls Load again,
 * so the recursion follows the document and is bounded by the depth taken from the parent. The
 * modal methods and the destructor share modalLayerPushed, which pairs each push of a layer with
 * one pop. Clicks travel the other way, from a button up the chain of dialogs.
 */
#include "engine/widgets/QCDialog.h"

#include <cstring>

#include "engine/base/EngineServices.h"
#include "engine/effects/QCEffect.h"
#include "engine/media/QCTexture.h"
#include "engine/widgets/QCAnim.h"
#include "engine/widgets/QCBar.h"
#include "engine/widgets/QCButton.h"
#include "engine/widgets/QCCheckBox.h"
#include "engine/widgets/QCEditWidget.h"
#include "engine/widgets/QCList.h"
#include "engine/widgets/QCScrollBar.h"
#include "engine/widgets/QCSlider.h"
#include "engine/widgets/QCText.h"
#include "framework/base/StringHelpers.h"
#include "framework/core/WidgetManager.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/DebugOutput.h"

namespace {

// One entry of the table of widget types a dialog builds: the exact "type" key, the size of the
// buffer its "name" is read into, and the maker (construct with the parent, then Load).
struct WidgetType {
    const char* key;
    // Must not exceed the 260-character buffer in CreateChild, because it is passed on as that
    // buffer's size.
    int nameSize;
    QCCandyWidget* (*make)(QCDialog& parent, const XmlNode& element);
};

QCCandyWidget* MakeButton(QCDialog& parent, const XmlNode& element) {
    auto* button = new QCButton(&parent, 0, &parent);
    // The id is the button's address, known only once it is constructed, so the constructor gets 0
    // first.
    button->SetId(reinterpret_cast<intptr_t>(button));
    button->Load(element, parent.engine);
    return button;
}

// The widgets made with their parent only and loaded with the engine.
template <class Widget>
QCCandyWidget* MakePlain(QCDialog& parent, const XmlNode& element) {
    auto* widget = new Widget(&parent);
    widget->Load(element, parent.engine);
    return widget;
}

QCCandyWidget* MakeText(QCDialog& parent, const XmlNode& element) {
    auto* text = new QCText(&parent, parent.engine);
    text->Load(element, parent.engine);
    return text;
}

QCCandyWidget* MakeDialog(QCDialog& parent, const XmlNode& element) {
    // The constructor sets the depth from the parent, so it is already right when Load creates the
    // next level and checks it.
    auto* dialog = new QCDialog(&parent, parent.engine);
    dialog->Load(element);
    return dialog;
}

QCCandyWidget* MakeTutorial(QCDialog& parent, const XmlNode& element) {
    auto* dialog = new QCTutorialDialog(&parent, parent.engine);
    dialog->Load(element);
    return dialog;
}

const WidgetType kWidgetTypes[] = {
        {"qcbutton", 128, MakeButton},
        {"qctext", 128, MakeText},
        {"qcdialog", 128, MakeDialog},
        {"qcbar", 128, MakePlain<QCBar>},
        {"qclist", 128, MakePlain<QCList>},
        {"qcscroll", 128, MakePlain<QCScrollBar>},
        {"qccheckbox", 128, MakePlain<QCCheckBox>},
        {"qcslider", 128, MakePlain<QCSlider>},
        {"qcedit", 128, MakePlain<QCEditWidget>},
        {"qcanim", 128, MakePlain<QCAnim>},
        {"qctutorial", 260, MakeTutorial},
};

} // namespace

void LogUiProblem(const std::string& text) {
    // OutputDebugStringA adds no line end of its own.
    std::string line = "UI: " + text + "\r\n";
    win32::OutputDebugStringA(line.c_str());
}

QCDialog::QCDialog(QCCandyWidget* parent, EngineServices* owner)
    : QCCandyWidget(parent), engine(owner) {
    // A null parent, or one that is not a dialog, leaves the depth at 0.
    if (auto* outer = dynamic_cast<QCDialog*>(parent)) {
        depth = outer->depth + 1;
    }
}

QCDialog::~QCDialog() {
    // The widget manager must not keep a layer of a dialog that is gone.
    EngineServices* app = engine != nullptr ? engine : GetServices();
    // Tests the flag so that a layer already popped by ReleaseImages or SetModal is not popped
    // again.
    if (modalLayerPushed && app != nullptr) {
        app->widgetManager->PopModalLayer(this);
    }
}

bool QCDialog::LoadNamed(const XmlNode& root, const std::string& dialogName) {
    // The query must fit its 256-character buffer; a longer name, or one holding a quote (which
    // no attribute matched this way can hold), finds nothing.
    std::u16string path = Dovra::FormatWideText(u"element[@name=\"%S\" and @type=\"qcdialog\"]",
                                                dialogName.c_str());
    // The fixed part of the query takes 38 characters, so a plain ASCII name of 217 still fits
    // (255 in all) and one of 218 is refused.
    if (path.size() >= 256 || !root || dialogName.find('"') != std::string::npos) {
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
    // Read before the children, because the messages about skipped elements quote this name.
    if (XmlGetAttrString(element, u"name", text, sizeof text, win32::CP_ACP)) {
        name = text;
    }
    // "modal" first: a dialog loaded visible inside a visible board acquires its images, and so
    // pushes its modal layer, while its shared attributes are read.
    XmlGetAttrBool(element, u"modal", modal);
    LoadAttributes(element);
    AddTexture(0, LoadTextureChild(element, "normal"));

    // The query matches direct children only; deeper elements are read by the Load of the nested
    // dialog that holds them.
    XmlNodeList list = element.selectNodes(u"element");
    long count = list.length();
    for (long i = 0; i < count; ++i) {
        XmlNode node = list.item(i);
        std::string childName;
        QCCandyWidget* child = CreateChild(node, childName);
        if (child == nullptr) {
            continue;
        }
        // A nested dialog has finished its own Load by now, so its descendants get "oncreate"
        // before it does.
        if (child->Effect() != nullptr) {
            child->Effect()->SendEvent("oncreate");
        }
        AddNamedChild(childName, child);
    }
}

// Each reason to skip an element is checked before the maker runs, so a null returned from a check
// means that no widget was constructed. childName is filled as soon as the name is read, even if
// the depth check then refuses the element.
QCCandyWidget* QCDialog::CreateChild(const XmlNode& node, std::string& childName) {
    char type[128] = {};
    if (!XmlGetAttrString(node, u"type", type, sizeof type, win32::CP_ACP)) {
        LogUiProblem("dialog '" + name + "': an element without type is skipped");
        return nullptr;
    }
    const WidgetType* found = nullptr;
    for (const WidgetType& entry : kWidgetTypes) {
        if (std::strcmp(entry.key, type) == 0) {
            found = &entry;
            break;
        }
    }
    if (found == nullptr) {
        LogUiProblem("dialog '" + name + "': an element of unknown type '" + type + "' is skipped");
        return nullptr;
    }
    char text[260] = {};
    if (!XmlGetAttrString(node, u"name", text, found->nameSize, win32::CP_ACP)) {
        LogUiProblem("dialog '" + name + "': an element of type '" + type +
                     "' without name is skipped");
        return nullptr;
    }
    childName = text;
    // With MAX_DEPTH 32, a dialog at depth 31 may still hold one at depth 32, but there 32 + 1 >
    // 32 refuses a further dialog. Other widget types are still made at that depth.
    if (depth + 1 > MAX_DEPTH &&
        (std::strcmp(type, "qcdialog") == 0 || std::strcmp(type, "qctutorial") == 0)) {
        LogUiProblem("dialog '" + name + "': '" + childName + "' nests too deep and is skipped");
        return nullptr;
    }
    return found->make(*this, node);
}

void QCDialog::Draw(Dovra::Graphics* g) {
    ApplyAlphaTint(g);
    QCCandyWidget::Draw(g);
}

void QCDialog::AcquireImages() {
    QCCandyWidget::AcquireImages();
    EngineServices* app = engine != nullptr ? engine : GetServices();
    // The flag keeps a repeated call, or one after SetModal has already pushed, from adding a
    // second layer for the same dialog.
    if (modal && !modalLayerPushed && app != nullptr) {
        app->widgetManager->PushModalLayer(this);
        modalLayerPushed = true;
    }
}

void QCDialog::ReleaseImages() {
    QCCandyWidget::ReleaseImages();
    EngineServices* app = engine != nullptr ? engine : GetServices();
    // Looks at the flag and not at modal: modal is public and may have changed since the push, and
    // the pop has to match what was really pushed.
    if (modalLayerPushed && app != nullptr) {
        app->widgetManager->PopModalLayer(this);
        modalLayerPushed = false;
    }
}

void QCDialog::SetModal(bool on) {
    // Stored before the services are looked up, so that without them a later AcquireImages can
    // still push the layer.
    modal = on;
    EngineServices* app = engine != nullptr ? engine : GetServices();
    if (app == nullptr) {
        return;
    }
    if (on && !modalLayerPushed) {
        app->widgetManager->PushModalLayer(this);
        modalLayerPushed = true;
    } else if (!on && modalLayerPushed) {
        app->widgetManager->PopModalLayer(this);
        modalLayerPushed = false;
    }
}

void QCDialog::SetBackgroundTexture(const ImageRef& image, const Dovra::IntRect& source) {
    // This is the first texture of slot 0, where Load puts the "normal" one. Without it the call
    // does nothing.
    QCTexture* background = GetTexture(0, 0);
    if (background == nullptr) {
        return;
    }
    background->SetImage(image);
    background->SetSourceRect(source);
}

void QCDialog::OnButtonClicked(intptr_t buttonId) {
    // The click ends here when the parent is not a dialog.
    if (auto* outer = dynamic_cast<QCDialog*>(parentWidget)) {
        outer->OnButtonClicked(buttonId);
    }
}

void QCTutorialDialog::Load(const XmlNode& element) {
    QCDialog::Load(element);
    XmlGetAttrBool(element, u"clickhide", clickHide);
}

// The position is ignored: with clickHide set, a release hides the dialog wherever it falls.
void QCTutorialDialog::OnMouseUpAt(int, int) {
    if (clickHide) {
        Hide();
    }
}
