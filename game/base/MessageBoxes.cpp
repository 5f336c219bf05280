#include "game/base/MessageBoxes.h"

#include "engine/base/EngineServices.h"
#include "engine/base/LocTable.h"
#include "engine/base/TextVarStore.h"
#include "engine/media/ImageRegistry.h"
#include "engine/widgets/QCButton.h"
#include "engine/widgets/QCText.h"
#include "framework/core/WidgetManager.h"
#include "framework/render/Image.h"
#include "game/base/QCBoard_Confirm1.h"
#include "game/base/QCBoard_Confirm2.h"
#include "platform/host/TextCodec.h"

QCBoard_Confirm2* ConfirmBox2Instance = nullptr;
QCBoard_Confirm1* ConfirmBox1Instance = nullptr;
QCDialog* InputBlockerDialog = nullptr;

namespace {

// Updates an answered box may take to fade out before it is hidden at once (2 s).
constexpr int BOX_FADE_LIMIT = 200;

// The parts of a box that a run fills; any of them may be missing from the document.
struct BoxParts {
    QCDialog* box;
    QCText* icon;
    QCText* firstLine;
    QCText* secondLine;
    QCButton* yesButton;
    QCButton* noButton;
    int* answer;
};

std::u16string Text(EngineServices* engine, const char* prefix, const std::string& key) {
    return engine->Texts() ? engine->Texts()->Get(prefix + key) : std::u16string();
}

int RunBox(const BoxParts& parts, const std::string& key) {
    EngineServices* engine = GetServices();
    if (engine == nullptr || parts.box == nullptr) {
        return AnswerPending;
    }
    if (parts.icon != nullptr && engine->Images()) {
        ImageRef picture = engine->Images()->Find("db01_icon_" + key);
        Dovra::Image* image = picture.GetImage();
        Dovra::IntRect source = image != nullptr ? Dovra::IntRect(0, 0, image->width, image->height)
                                                 : Dovra::IntRect();
        parts.icon->SetBackgroundTexture(0, picture, source);
    }
    if (parts.firstLine != nullptr) parts.firstLine->SetText(Text(engine, "db01_text1_", key));
    if (parts.secondLine != nullptr) parts.secondLine->SetText(Text(engine, "db01_text2_", key));
    if (parts.yesButton != nullptr) parts.yesButton->SetLabel(Text(engine, "db01_btnyes_", key));
    if (parts.noButton != nullptr) parts.noButton->SetLabel(Text(engine, "db01_btnno_", key));
    *parts.answer = AnswerPending;

    Dovra::WidgetManager& manager = *engine->widgetManager;
    // Taken before the box shows: a modal box's layer moves the focus when it is pushed.
    Dovra::Widget* focus = manager.focusWidget;
    if (InputBlockerDialog != nullptr) {
        manager.RaiseChild(InputBlockerDialog);
        InputBlockerDialog->SetVisible(true);
    }
    manager.RaiseChild(parts.box);
    parts.box->Show();
    manager.MoveFocusTo(parts.box);

    // The whole application goes on inside this loop, so the box's buttons answer it. Once
    // answered, it goes on until the box has faded out: the box's modal layer goes with its last
    // frame, and a layer that the caller's next screen pushes (the briefing of a restarted day)
    // must not come above it, or the box's layer would outlive the box and everything below it
    // would stay deaf for good.
    bool updated = false;
    int fadeUpdates = 0;
    while (engine->DoLoopIteration(&updated)) {
        if (parts.box->manager == nullptr) {
            break;
        }
        if (*parts.answer == AnswerPending) {
            continue;
        }
        if (!parts.box->visible) {
            break;
        }
        // A hide effect that never hides the box ends here.
        if (updated && ++fadeUpdates >= BOX_FADE_LIMIT) {
            parts.box->SetVisible(false);
            break;
        }
    }

    manager.MoveFocusTo(focus);
    if (InputBlockerDialog != nullptr) {
        InputBlockerDialog->SetVisible(false);
    }
    return *parts.answer;
}

} // namespace

QCBoard_Confirm2::QCBoard_Confirm2(EngineServices* engine, const XmlNode& root)
    : QCDialog(nullptr, engine), answer(AnswerPending) {
    LoadNamed(root, "dialogbox_2button");
}

void QCBoard_Confirm2::AddNamedChild(const std::string& childName, QCCandyWidget* child) {
    if (childName == "btn_yes") {
        yesButton = dynamic_cast<QCButton*>(child);
    } else if (childName == "btn_no") {
        noButton = dynamic_cast<QCButton*>(child);
    } else if (childName == "text1") {
        firstLine = dynamic_cast<QCText*>(child);
    } else if (childName == "text2") {
        secondLine = dynamic_cast<QCText*>(child);
    } else if (childName == "icon") {
        icon = dynamic_cast<QCText*>(child);
    }
    QCDialog::AddNamedChild(childName, child);
}

void QCBoard_Confirm2::OnButtonClicked(intptr_t buttonId) {
    answer = buttonId == reinterpret_cast<intptr_t>(yesButton) && yesButton != nullptr ? 1 : 0;
    Hide();
}

QCBoard_Confirm1::QCBoard_Confirm1(EngineServices* engine, const XmlNode& root)
    : QCDialog(nullptr, engine), answer(AnswerPending) {
    LoadNamed(root, "dialogbox_1button");
}

void QCBoard_Confirm1::AddNamedChild(const std::string& childName, QCCandyWidget* child) {
    if (childName == "btn_yes") {
        yesButton = dynamic_cast<QCButton*>(child);
    } else if (childName == "text1") {
        firstLine = dynamic_cast<QCText*>(child);
    } else if (childName == "text2") {
        secondLine = dynamic_cast<QCText*>(child);
    } else if (childName == "icon") {
        icon = dynamic_cast<QCText*>(child);
    }
    QCDialog::AddNamedChild(childName, child);
}

void QCBoard_Confirm1::OnButtonClicked(intptr_t) {
    answer = 1;
    Hide();
}

std::vector<QCDialog*> CreateMessageBoxes(EngineServices* engine, const XmlNode& root) {
    ConfirmBox2Instance = new QCBoard_Confirm2(engine, root);
    ConfirmBox1Instance = new QCBoard_Confirm1(engine, root);
    InputBlockerDialog = new QCDialog(nullptr, engine);
    InputBlockerDialog->SetBounds(0, 0, 800, 600);
    // A reason naming a long path still shows its end, what is wrong: the path gives way.
    for (QCText* line : {ConfirmBox2Instance->secondLine, ConfirmBox1Instance->secondLine}) {
        if (line != nullptr) {
            line->shortenPathsToFit = true;
        }
    }
    return {ConfirmBox2Instance, ConfirmBox1Instance, InputBlockerDialog};
}

int RunConfirmBox(const std::string& key) {
    QCBoard_Confirm2* box = ConfirmBox2Instance;
    if (box == nullptr) {
        return AnswerPending;
    }
    return RunBox(BoxParts{box, box->icon, box->firstLine, box->secondLine, box->yesButton,
                           box->noButton, &box->answer},
                  key);
}

int RunMessageBox(const std::string& key) {
    QCBoard_Confirm1* box = ConfirmBox1Instance;
    if (box == nullptr) {
        return AnswerPending;
    }
    return RunBox(BoxParts{box, box->icon, box->firstLine, box->secondLine, box->yesButton, nullptr,
                           &box->answer},
                  key);
}

std::string SaveProblemText(const std::string& folder, const std::string& reason) {
    // A reason that begins with a path already names the folder it concerns (the folder or one
    // it lies in).
    if (folder.empty() || reason.rfind('/', 0) == 0) {
        return reason;
    }
    return reason.empty() ? folder : folder + ": " + reason;
}

namespace {

// Runs the box `key` with the progress's folder and reason in its texts.
int TellProgressProblem(const std::string& key, const std::string& folder,
                        const std::string& reason) {
    EngineServices* engine = GetServices();
    if (engine != nullptr && engine->TextVariables() != nullptr) {
        engine->TextVariables()->SetText("savefolder", host::TextCodec::FromUtf8(folder));
        engine->TextVariables()->SetText(
                "savereason", host::TextCodec::FromUtf8(SaveProblemText(folder, reason)));
    }
    return RunMessageBox(key);
}

} // namespace

int TellPlayerDataNotKept(const std::string& folder, const std::string& reason) {
    return TellProgressProblem("nosave", folder, reason);
}

int TellNothingKept(const std::string& folder, const std::string& reason) {
    return TellProgressProblem("nosaveorsettings", folder, reason);
}

int TellSettingsNotKept(const std::string& reason) {
    EngineServices* engine = GetServices();
    if (engine != nullptr && engine->TextVariables() != nullptr) {
        engine->TextVariables()->SetText("settingsreason", host::TextCodec::FromUtf8(reason));
    }
    return RunMessageBox("nosettings");
}

int TellSavedElsewhere(const std::string& home, const std::string& reason,
                       const std::string& folder) {
    EngineServices* engine = GetServices();
    if (engine != nullptr && engine->TextVariables() != nullptr) {
        TextVarStore* texts = engine->TextVariables();
        texts->SetText("homefolder", host::TextCodec::FromUtf8(home));
        texts->SetText("homereason", host::TextCodec::FromUtf8(reason));
        texts->SetText("savefolder", host::TextCodec::FromUtf8(folder));
    }
    return RunMessageBox("elsewhere");
}

int TellPlayerDataDamaged(const std::string& copy) {
    EngineServices* engine = GetServices();
    if (engine != nullptr && engine->TextVariables() != nullptr) {
        engine->TextVariables()->SetText("damagedcopy", host::TextCodec::FromUtf8(copy));
    }
    return RunMessageBox("damaged");
}
