/*
 * Shows one of six face textures according to the checked, hover and disabled state. Load puts the
 * faces it finds in slot 0 and keeps a raw pointer to each; Update then hides them all and makes
 * at most one visible, so a state change reaches the faces at the next Update.
 */
#include "engine/widgets/QCCheckBox.h"

#include "engine/media/QCTexture.h"

void QCCheckBox::Load(const XmlNode& element, EngineServices*) {
    LoadAttributes(element);
    struct Face {
        const char* id;
        QCTexture** field;
    };
    const Face faces[6] = {
            {"normal", &uncheckedFaces[0]},   {"over", &uncheckedFaces[1]},
            {"disabled", &uncheckedFaces[2]}, {"check_normal", &checkedFaces[0]},
            {"check_over", &checkedFaces[1]}, {"check_disabled", &checkedFaces[2]},
    };
    for (const Face& face : faces) {
        std::unique_ptr<QCTexture> texture = LoadTextureChild(element, face.id);
        // The raw pointer has to be taken before the move, which leaves the unique_ptr empty.
        if (texture) {
            *face.field = texture.get();
            AddTexture(0, std::move(texture));
        }
    }
}

void QCCheckBox::Update() {
    QCCandyWidget::Update();
    for (QCTexture* face : {uncheckedFaces[0], uncheckedFaces[1], uncheckedFaces[2],
                            checkedFaces[0], checkedFaces[1], checkedFaces[2]}) {
        if (face != nullptr) {
            face->visible = false;
        }
    }
    QCTexture* const* triple = checked ? checkedFaces : uncheckedFaces;
    QCTexture* shown = triple[0];
    // Disabled wins over hover.
    if (disabled) {
        shown = triple[2];
    } else if (isOver && triple[1] != nullptr && !triple[1]->IsEmpty()) {
        shown = triple[1];
    }
    if (shown != nullptr) {
        shown->visible = true;
    }
}

void QCCheckBox::Draw(Dovra::Graphics* g) {
    ApplyAlphaTint(g);
    QCCandyWidget::Draw(g);
}

void QCCheckBox::OnMouseButtonUp(int, int, int, int) {
    // A release away from the box leaves the state as it was.
    if (isOver) {
        checked = !checked;
    }
    Invalidate();
}
