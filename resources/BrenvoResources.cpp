// The resources library needs one source of its own; the Qt resources
// (defaults, translations, images) are added to it by resources/CMakeLists.txt
// and initialise themselves in every program that links `platform`.
namespace brenvo_resources_anchor {
int anchor = 0;
}
