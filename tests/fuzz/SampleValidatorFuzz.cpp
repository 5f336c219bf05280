// Feeds arbitrary bytes to the sample data validator as one of the documents it reads (chosen by
// the first byte), beside small well-formed versions of the others, and as an animation set: the
// validator lists problems and never crashes, whatever the documents hold.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/cafegen/SampleValidator.h"
#include "tools/cafegen/WideXml.h"

namespace {

const char* const DOCUMENTS[] = {
        "cfg\\loc.xml",   "cfg\\cfg.xml", "cfg\\ui.xml", "cfg\\effect.xml",
        "cfg\\scene.xml", "cfg\\l1.xml",  "cfg\\e1.xml", "properties\\resources.xml"};

const char* const SKELETONS[] = {
        "<root><loc id=\"app_title\" text=\"T\"/></root>",
        "<root><perses><pers name=\"boss\" move_speed=\"1\"/></perses><clients "
        "patience_g_level=\"1\" "
        "patience_y_level=\"1\" patience_r_level=\"1\"><client name=\"a\"/></clients></root>",
        "<root><texture id=\"t\" file=\"i.png\"/><element type=\"qcdialog\" "
        "name=\"splash\"/></root>",
        "<effects><effect name=\"e\"><messages><message name=\"onshow\" command=\"start\" "
        "timer_id=\"x\"/></messages></effect></effects>",
        "<root><objects><object class=\"boss\" name=\"boss\" start_point=\"s\"><part "
        "name=\"boss\"/></object><object class=\"pickable\" name=\"p\" rgn=\"0 0 1 0 1 1\"><point "
        "owner=\"boss\"/></object></objects><graphs><graph name=\"boss\"><points><point name=\"s\" "
        "x=\"0\" y=\"0\"/><point name=\"p\" x=\"1\" y=\"1\"/></points><edges><edge p1=\"s\" "
        "p2=\"p\"/></edges></graph></graphs></root>",
        "<level doc=\"cfg\\scene.xml\"><objects><object name=\"boss\"/></objects><events_queue>"
        "<time_point time=\"1\" type=\"client\" event=\"a\"><param name=\"1000\"/></time_point>"
        "</events_queue></level>",
        "<level doc=\"cfg\\scene.xml\"><events_queue><stages><stage points=\"1\"/></stages>"
        "</events_queue></level>",
        "<ResourceManifest><Resources id=\"Init\"/></ResourceManifest>",
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const size_t count = sizeof DOCUMENTS / sizeof DOCUMENTS[0];
    size_t chosen = data[0] % (count + 1);
    SampleFiles files;
    for (size_t i = 0; i < count; ++i) {
        files.Put("data", DOCUMENTS[i], WidenXmlText(SKELETONS[i]));
    }
    Bytes input(data + 1, data + size);
    if (chosen == count) {
        files.Put("data", "anm\\boss.anm", input);
    } else {
        // As stored (the byte-order mark checked), or widened from UTF-8.
        if (data[0] & 0x80) {
            files.Put("data", DOCUMENTS[chosen], input);
        } else {
            files.Put("data", DOCUMENTS[chosen],
                      WidenXmlText(std::string(input.begin(), input.end())));
        }
    }
    SampleValidator validator;
    validator.Check(files);
    return 0;
}
