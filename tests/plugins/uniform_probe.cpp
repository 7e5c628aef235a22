// Test effect that shows what reaches its main program. The output is cut into 16
// equal columns; column k holds the 32 bits of one value as four bytes (red lowest),
// which an RGBA8 framebuffer keeps exactly. It also counts, per loaded copy of the
// library, the objects built and the HostAttach / HostDetach calls, so a test can
// watch the entry point's instance handling through ordinary codes.
#include "framework/fx_base.h"
#include "host/plugin_factory.h"

namespace {

int g_built = 0;
int g_attached = 0;
int g_detached = 0;

constexpr int kMaskPresetFullFrame = 2;

// Columns: 0 time, 1 deltaTime, 2 frame (integer bits), 3 and 4 resolution, 5 bpm,
// 6 phase, 7 Strips, 8 Render_Scale.
constexpr const char* kProbeMain = R"(uniform vec2 maxUV;
vec4 probeBytes( uint b )
{
	return vec4( b & 255u, ( b >> 8 ) & 255u, ( b >> 16 ) & 255u, b >> 24 ) / 255.0;
}
void main()
{
	int column = int( i_uv.x / maxUV.x * 16.0 );
	float values[9] = float[9]( time, deltaTime, 0.0, resolution.x, resolution.y, bpm, phase,
		Strips, Render_Scale );
	uint bits = column == 2 ? uint( frame ) : column < 9 ? floatBitsToUint( values[min( column, 8 )] ) : 0u;
	fragColor = probeBytes( bits );
}
)";

class UniformProbe : public FXBase {
 public:
  UniformProbe() {
    ++g_built;
    AddRange(ffglqs::ParamRange::Create("Strips", 4.0f, {1.0f, 10.0f}));
    // Its default is the number of objects built by this copy, the prototype included.
    AddRange(ffglqs::ParamRange::Create("Built", static_cast<float>(g_built), {0.0f, 100.0f}));
    AddRange(ffglqs::ParamRange::Create("Attached", 0.0f, {0.0f, 100.0f}));
    AddRange(ffglqs::ParamRange::Create("Detached", 0.0f, {0.0f, 100.0f}));
    SetupEffect(kProbeMain, 0, 0, kMaskPresetFullFrame);
    SetMainText(kProbeMain);
  }

  ffgl::Result HostAttach() override {
    ++g_attached;
    return ffgl::kSuccess;
  }
  ffgl::Result HostDetach() override {
    ++g_detached;
    return ffgl::kSuccess;
  }
  // Code 9 on "Attached" and "Detached" reads the counters.
  float GetNumber(std::uint32_t index) override {
    const ffgl::ParamRecord* record = Record(index);
    if (record != nullptr && record->name == "Attached") return static_cast<float>(g_attached);
    if (record != nullptr && record->name == "Detached") return static_cast<float>(g_detached);
    return FXBase::GetNumber(index);
  }
};

}  // namespace

namespace ffgl {

Result CreatePluginInstance(CFFGLPlugin** instance) {
  return CreateInstanceOf<UniformProbe>(instance);
}

}  // namespace ffgl
