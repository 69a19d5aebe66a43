// The font's render request reaches the renderer's overlay queue, and the frame empties it.
#include "RenderFixture.h"

#include "core/EventManager.h"
#include "render/RenderText.h"
#include "render/Renderer.h"
#include "resources/Font.h"
#include "resources/FontTestSupport.h"
#include "resources/ResourceManager.h"
#include "support/CaptureStdout.h"

#include <gtest/gtest.h>

TEST(FontRenderRequest, QueuesOnTheRendererAndAFrameDropsIt) {
    ASSERT_TRUE(Engine::test::ensureGLContext());
    Engine::test::CaptureStdout quiet;
    Engine::epriv::EventManager events;
    Engine::ResourceManager resources;
    Engine::epriv::RenderManager manager(64, 64);
    manager.onContextCreated(64, 64);
    manager.renderer().init();
    Engine::test::FontFolder folder;
    folder.writePage("f.png", 8, 8, [](sf::Image& page) { Engine::test::fillRect(page, 0, 0, 8, 8, sf::Color::White); });
    Engine::Font font(folder.write("f.fnt", "char id=65 width=8 height=8 xadvance=10\n"));

    Engine::renderText(font, "AA", {10, 50}, {1, 0, 0, 1}, {1, 1}, 0.0f, 0.25f);
    const auto& queue = manager.renderer().overlay().textQueue();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].font, &font);
    EXPECT_EQ(queue[0].text, "AA");
    EXPECT_EQ(queue[0].depth, 0.25f);

    // A frame without a camera still drops the requests, so they cannot pile up.
    manager.renderer().render(nullptr, 0, 0, 64, 64);
    EXPECT_TRUE(manager.renderer().overlay().textQueue().empty());
}
