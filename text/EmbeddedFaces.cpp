/*
 * Builds one FontFace per table entry; an embedded file that is not found becomes a null,
 * zero-size load.
 */
#include "text/EmbeddedFaces.h"

#include "embedded/EmbeddedFile.h"

std::vector<FontFace> loadEmbeddedFaces() {
    std::vector<FontFace> faces;
    for (const EmbeddedFace& entry : kEmbeddedFaces) {
        const EmbeddedFile* file = embeddedFonts::find(entry.file);
        faces.emplace_back();
        faces.back().load(entry.name, file ? file->data : nullptr, file ? file->size : 0);
    }
    return faces;
}
