// Test effect whose cost is GL work, not a sleep: every pixel runs a long
// loop, so a frame takes about half a second on a software GL at the preview
// tests' 160x90, and the plug-in's context is busy for all of it. The picture
// is the value of its "Level" parameter as a flat grey, as the slow effect's.
#include "framework/fx_base.h"
#include "host/plugin_factory.h"

namespace {

constexpr int kMaskPresetFullFrame = 2;
// The loop's trip count sets the cost; the sum it builds stays far below one
// 8-bit step, so the picture is exactly the grey, yet no compiler can drop it.
constexpr const char* kDrawLevelSlowly = R"(void main()
{
	float sum = 0.0;
	float x = fract( gl_FragCoord.x * 0.013 + gl_FragCoord.y * 0.007 );
	for( int i = 0; i < 4000; ++i )
	{
		x = fract( x * 3.7 + sin( x * 11.0 ) );
		sum += x;
	}
	fragColor = vec4( vec3( Level ) + vec3( sum * 1e-12 ), 1.0 );
}
)";

class GlHeavy : public FXBase {
 public:
  GlHeavy() {
    AddRange(ffglqs::ParamRange::Create("Level", 0.0f, {0.0f, 1.0f}));
    SetupEffect(kDrawLevelSlowly, 0, 0, kMaskPresetFullFrame);
    SetMainText(kDrawLevelSlowly);
  }
};

}  // namespace

namespace ffgl {

Result CreatePluginInstance(CFFGLPlugin** instance) { return CreateInstanceOf<GlHeavy>(instance); }

}  // namespace ffgl
