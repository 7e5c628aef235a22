
// Both results in one draw, one per colour attachment, so the flow is solved once.
layout( location = 0 ) out vec4 physVOut;
layout( location = 1 ) out vec4 physOut;

void main()
{
    physicsStep( physVOut, physOut );
}
