#pragma once
// The engine's loadable images by id ("cfg\ui.xml", "texture"). So far it keeps the ids in
// document order; the images and their references come with the image registry's own module.

#include "engine/ServiceNames.h"

class QCEngine;

class ImageRegistry {
public:
    explicit ImageRegistry(QCEngine* owner) : engine(owner) {}
    void Load(const XmlNode& root) { textures.Read(root, u"texture", u"id"); }

    QCEngine* engine;
    ServiceNames textures;
};
